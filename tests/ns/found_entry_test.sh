#!/bin/bash
# Entry of the multi-call program: usage, applet dispatch, the roads that end
# before the copy to /tmp (information requests, -fix, unrecognised words).
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
# No argument: the usage text, -1.
run_update
expect_rc 255
expect_out_has "Update v2.01"
expect_out_has "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]"

# The first word names an applet: it runs with the rest of the words.
ns_reset
run_update flashcp -g 0 -l 4 -o 0 /tmp/x /dev/null
expect_err_has "update: can't open '/tmp/x'"
expect_rc 1
run_update flash_eraseall /dev/null
expect_err_has "update: ioctl "
expect_rc 1
# "update" enters the driver again with the words after it.
run_update update
expect_rc 255
expect_out_has "Update v2.01"
run_update update -h
expect_rc 0
expect_out_has "        -help     print help"
expect_absent /tmp/memupdate

# Information requests end at once with 0: no copy, no log.
ns_reset
run_update -h
expect_rc 0
expect_out_has "Update v2.01"
run_update -v
expect_rc 0
expect_out_lacks "Usage: update"
run_update -i
expect_rc 0
expect_out_lacks "Usage: update"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log

# -fix: the NVRAM fix handler's result, nothing copied, nothing logged.
ns_reset
run_update -fix 1
expect_rc 0
[ ! -s "$OUT" ] && [ ! -s "$ERR" ] || ns_fail "-fix printed something"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log
expect_absent /tmp/psResult

# Unrecognised words (an applet-like word that names no applet, a word that
# begins with "-") go to the package's updater, before any copy or log: -1
# either way. With an address the road fetches the package (the fake tftp
# fetches nothing); without one its parameter check prints the usage.
for row in "fetch:foo -tftp 127.0.0.1 all" "usage:-flashcp" "usage:-web 127.0.0.1 all"; do
    words=${row#*:}
    ns_reset
    run_update $words
    expect_rc 255
    if [ "${row%%:*}" = usage ]; then
        expect_out_has "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]"
        expect_file_lacks "$NS/calls.log" "tftp"
    else
        expect_out_lacks "Usage: update"
        expect_out_has "Get File failed."
        expect_file_has "$NS/calls.log" "tftp -g -r Program.bin -l /tmp/Program.bin 127.0.0.1"
    fi
    expect_absent /tmp/memupdate
    expect_absent /var/log/update.log
    expect_absent /tmp/psResult
done

# A protocol word outside its argument-count window: the usage text, -1.
ns_reset
run_update -tftp 127.0.0.1
expect_rc 255
expect_out_has "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log
INNER
