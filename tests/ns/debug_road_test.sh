#!/bin/bash
# The single-image road up to the write: the fetch commands of tftp and ftp,
# the path forms, the sources that fetch nothing, the retries, the password
# mask and the progress on the way. There is no MTD device here, so the
# writer refuses every device and each run ends on the failure road with the
# reboot command through the shell.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
echo "4242" > "$NS/pidof.out"
FETCH=$NS/fetch.log

# Stand-ins that record their arguments one a line (with the progress file
# as it is when they run) and, for the fetch tools, create the local file.
# $NS/fetch.fail holding N makes the next N fetches fail.
cat > "$NS/fake/tftp" <<'EOF'
#!/bin/sh
{ echo "tftp rate=$(cat /tmp/update_rate.log 2>/dev/null)"; for a in "$@"; do echo "[$a]"; done; } >> /run/ns/fetch.log
n=$(cat /run/ns/fetch.fail 2>/dev/null || echo 0)
if [ "$n" -gt 0 ]; then echo $((n - 1)) > /run/ns/fetch.fail; exit 1; fi
while [ $# -gt 0 ]; do [ "$1" = -l ] && { shift; local=$1; }; shift; done
echo "image by tftp" > "$local"
EOF
cat > "$NS/fake/ftpget" <<'EOF'
#!/bin/sh
{ echo "ftpget rate=$(cat /tmp/update_rate.log 2>/dev/null)"; for a in "$@"; do echo "[$a]"; done; } >> /run/ns/fetch.log
n=$(cat /run/ns/fetch.fail 2>/dev/null || echo 0)
if [ "$n" -gt 0 ]; then echo $((n - 1)) > /run/ns/fetch.fail; exit 1; fi
echo "image by ftp" > "$6"
EOF
cat > "$NS/fake/killall" <<'EOF'
#!/bin/sh
echo "killall $* rate=$(cat /tmp/update_rate.log 2>/dev/null)" >> /run/ns/calls.log
EOF
cat > "$NS/fake/busybox" <<'EOF'
#!/bin/sh
echo "busybox $* rate=$(cat /tmp/update_rate.log 2>/dev/null)" >> /run/ns/calls.log
exit 1
EOF
# The failure clean-up's first removal shows the progress the run reached.
cat > "$NS/fake/rm" <<'EOF'
#!/bin/sh
echo "rm $* rate=$(cat /tmp/update_rate.log 2>/dev/null)" >> /run/ns/calls.log
exec /bin/rm "$@"
EOF
# The reboot command's pauses need not be waited for.
cat > "$NS/fake/sleep" <<'EOF'
#!/bin/sh
echo "sleep $*" >> /run/ns/calls.log
EOF
chmod +x "$NS"/fake/*
# The writer takes its applets from /bin/busybox; should it get that far,
# the stand-in answers there.
if [ -e /bin/busybox ]; then mount --bind "$NS/fake/busybox" /bin/busybox; fi

debug_reset() {
    ns_reset
    echo "4242" > "$NS/pidof.out"
    rm -f "$FETCH" "$NS/fetch.fail"
}

# Progress at the failure clean-up ("" when none was published).
expect_progress() {
    grep -qx "rm -rf /tmp/Program.bin /tmp/psResult rate=$1" "$NS/calls.log" ||
        ns_fail "progress at the clean-up is not '$1': $(grep '^rm ' "$NS/calls.log")"
}

# The failure road after the writer refused the device (no MTD here).
expect_write_failed() {
    local dev=$1
    expect_rc 255
    expect_out_has "Begin write flash, mtd:$dev"
    expect_file_lacks "$NS/calls.log" "busybox"
    expect_progress 40
    expect_out_has "update uImage failed."
    expect_file_has /var/log/update.log "]update uImage failed."
    expect_out_has "load or update failed!"
    expect_file_has "$NS/calls.log" "reboot"
}

# tftp: the command, then progress 5 (main application stopped), 10 (fetch)
# and 40 (write); the fetched image stays in /tmp.
debug_reset
run_update -debug -tftp 127.0.0.1 uImage
[ "$(cat "$FETCH")" = "tftp rate=10
[-g]
[-r]
[uImage]
[-l]
[/tmp/uImage]
[127.0.0.1]
[-b]
[8192]" ] || ns_fail "tftp arguments: $(cat "$FETCH")"
expect_file_has "$NS/calls.log" "killall daemon core rate=5"
expect_file_has /var/log/update.log "]loadinging...."
expect_file_has /var/log/update.log "]loading cmd: tftp -g -r 'uImage' -l '/tmp/uImage' '127.0.0.1' -b 8192"
expect_file_has /var/log/update.log "]loading done!"
expect_write_failed /dev/mtd4
expect_present /tmp/uImage

# "-path": the server directory and a slash before the image name; the local
# file stays in /tmp. "all" writes only the kernel.
debug_reset
run_update -debug -tftp 127.0.0.1 -path 'fw dir/$x' all
[ "$(sed -n 4p "$FETCH")" = "[fw dir/\$x/uImage]" ] || ns_fail "remote name: $(cat "$FETCH")"
[ "$(sed -n 6p "$FETCH")" = "[/tmp/uImage]" ] || ns_fail "local name: $(cat "$FETCH")"
expect_write_failed /dev/mtd4

# ftp: user and password reach ftpget as one word each; the log and the
# console show the mask instead of the password.
debug_reset
run_update -debug -ftp 127.0.0.1 -u "us er" -p "pa'ss \$(w) rd" program u-boot
[ "$(cat "$FETCH")" = "ftpget rate=10
[-u]
[us er]
[-p]
[pa'ss \$(w) rd]
[127.0.0.1]
[/tmp/program.img]
[program.img]" ] || ns_fail "ftpget arguments: $(cat "$FETCH")"
expect_file_has /var/log/update.log "]loading cmd: ftpget -u 'us er' -p '******' '127.0.0.1' '/tmp/program.img' 'program.img'"
expect_file_lacks /var/log/update.log '$(w) rd'
expect_out_lacks '$(w) rd'
expect_write_failed /dev/mtd5

# Two failed fetches, then one that works: a pause after each failure.
debug_reset
echo 2 > "$NS/fetch.fail"
run_update -debug -tftp 127.0.0.1 uImage
[ "$(grep -c '^tftp ' "$FETCH")" -eq 3 ] || ns_fail "not three tftp runs: $(cat "$FETCH")"
expect_file_has /var/log/update.log "]loading done!"
expect_write_failed /dev/mtd4

# Three failed fetches: three runs with a pause of a second after each,
# nothing written.
debug_reset
echo 9 > "$NS/fetch.fail"
t0=$(date +%s%N)
run_update -debug -tftp 127.0.0.1 uImage
t1=$(date +%s%N)
expect_rc 255
[ "$(grep -c '^tftp ' "$FETCH")" -eq 3 ] || ns_fail "not three tftp runs: $(cat "$FETCH")"
# one second for stopping the main application, three for the pauses
[ $(( (t1 - t0) / 1000000 )) -ge 4000 ] || ns_fail "run took only $(( (t1 - t0) / 1000000 )) ms"
expect_out_has "load image file failed! please try again!"
expect_file_has /var/log/update.log "]load image file failed! please try again!"
expect_file_lacks /var/log/update.log "loading done!"
expect_out_lacks "Begin write flash"
expect_progress 10
expect_out_has "load or update failed!"
expect_file_has "$NS/calls.log" "reboot"
expect_absent /tmp/uImage

# "-local DIR": nothing fetched, the image is taken where it lies.
debug_reset
mkdir -p /var/img
echo "local image" > /var/img/program.img
run_update -debug -local /var/img program
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_file_lacks /var/log/update.log "loadinging"
expect_write_failed /dev/mtd5
expect_present /var/img/program.img

# "-local DIR" without the image: nothing is erased or written.
debug_reset
mkdir -p /var/img
run_update -debug -local /var/img uImage
expect_rc 255
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_out_has "update uImage failed."
expect_out_lacks "Begin write flash"
expect_progress 40
expect_out_has "load or update failed!"

# "-netpull" without a path: nothing fetched, the image under /tmp if present.
debug_reset
run_update -debug -netpull http://127.0.0.1/fw uImage
expect_rc 255
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_out_has "update uImage failed."
expect_out_lacks "Begin write flash"
debug_reset
echo "left image" > /tmp/uImage
run_update -debug -netpull http://127.0.0.1/fw uImage
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_write_failed /dev/mtd4

# "-netpull" with "-path": the image in that directory.
debug_reset
mkdir -p /var/img
echo "path image" > /var/img/activex.img
run_update -debug -netpull http://127.0.0.1/fw -path /var/img activex
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_write_failed /dev/mtd6

# A component without a debug image: nothing fetched, no progress.
debug_reset
run_update -debug -tftp 127.0.0.1 config
expect_rc 255
expect_out_has "not support this type, please check you param!"
expect_file_has /var/log/update.log "]not support this type, please check you param!"
[ ! -e "$FETCH" ] || ns_fail "something fetched: $(cat "$FETCH")"
expect_file_lacks "$NS/calls.log" "killall"
expect_progress ""
expect_out_has "load or update failed!"

# A command line that does not fit is refused, never cut: nothing runs.
debug_reset
long=$(printf 'd%.0s' $(seq 1 500))
run_update -debug -tftp 127.0.0.1 -path "$long" uImage
expect_rc 255
[ ! -e "$FETCH" ] || ns_fail "a cut command ran: $(cat "$FETCH")"
expect_out_has "too long"
expect_out_has "load image file failed! please try again!"
expect_file_lacks "$NS/calls.log" "killall"
expect_progress ""
INNER
