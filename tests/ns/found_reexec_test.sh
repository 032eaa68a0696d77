#!/bin/bash
# The move into the copy /tmp/memupdate before an update run, and the name
# that the single-instance test asks pidof about.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
# The program copies itself and goes on as /tmp/memupdate, same arguments.
echo "4242" > "$NS/pidof.out"
run_update -tftp 1.2.3 all
expect_rc 255
cmp -s "$UPDATE" /tmp/memupdate || ns_fail "/tmp/memupdate is not a copy of the program"
expect_file_has "$NS/calls.log" "caller /tmp/memupdate"
# pidof is asked for the program's base name, whatever path started it.
expect_file_has "$NS/calls.log" "pidof ${UPDATE##*/}"
expect_file_has /var/log/update.log "Start update process: $UPDATE -tftp 1.2.3 all "

# Running as /tmp/memupdate or as /tmp/busybox: no copy, no exec.
for prog in /tmp/memupdate /tmp/busybox; do
    ns_reset
    cp "$UPDATE" "$prog"
    touch -d 2001-01-01 "$prog"
    if [ "$prog" = /tmp/busybox ]; then
        run_program "$prog" update -tftp 1.2.3 all
    else
        run_program "$prog" -tftp 1.2.3 all
    fi
    expect_rc 255
    expect_out_has "invalid remote address: 1.2.3"
    [ "$(stat -c %Y "$prog")" = "$(date -d 2001-01-01 +%s)" ] || ns_fail "$prog was written again"
    [ "$prog" = /tmp/memupdate ] || expect_absent /tmp/memupdate
done

# The copy cannot be made: no update run, no log, the reboot sequence and -1.
ns_reset
mount -o remount,ro /tmp
run_update_counted -tftp 127.0.0.1 all
mount -o remount,rw /tmp
expect_rc 255
expect_terms 3
expect_out_lacks "Start update process"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log

# The program's own path does not fit the link buffer.
ns_reset
deep=/run/ns/a-directory-name-of-some-length/and-another-one-below-it
mkdir -p "$deep"
cp "$UPDATE" "$deep/update"
run_program "$deep/update" -tftp 127.0.0.1 all
expect_rc 255
expect_out_has "read update link failed, error: File name too long"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log

# Argument zero's base name reaches pidof as one word, whatever it holds.
ns_reset
echo "4242" > "$NS/pidof.out"
cd /tmp
run_update_as "./x/upd ate;touch hit \$(touch hit2)'" -tftp 1.2.3 all
cd "$OLDPWD"
expect_rc 255
expect_file_has "$NS/calls.log" "pidof upd ate;touch hit \$(touch hit2)'"
expect_absent /tmp/hit
expect_absent /tmp/hit2

# psResult: removed after a count, left behind when pidof listed nothing.
ns_reset
echo "4242 4343" > "$NS/pidof.out"
run_update -tftp 127.0.0.1 all
expect_out_has "Update is running, please wait."
expect_absent /tmp/psResult
ns_reset
run_update -tftp 1.2.3 all
expect_out_has "invalid remote address: 1.2.3"
expect_present /tmp/psResult
INNER
