#!/bin/bash
# Whole runs of the worker road and the run end with a local package, and the
# stop of the main application for tftp and ftp: check-only runs, a failed
# run with -wait that reboots anyway, and a request with the updater bit only.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"

MKPKG="$(dirname "$0")/../rig/tools/mkpkg.py"
mkdir -p "$NS_STAGE/pkg"
# Outside the rig the board type reads "Unknown".
python3 "$MKPKG" -o "$NS_STAGE/pkg/good.bin" --board Unknown --row kernel=text:kernel > /dev/null
python3 "$MKPKG" -o "$NS_STAGE/pkg/badcrc.bin" --board Unknown --row kernel=text:kernel --wrong-crc > /dev/null
python3 "$MKPKG" -o "$NS_STAGE/pkg/otherboard.bin" --board NVR-OTHER --row kernel=text:kernel > /dev/null

ns_run <<'INNER'
# The version file lies at /program/.version, which the host lacks: the runs
# go on in a root of their own, every top-level entry of the host's root
# bound into it and a /program of its own.
if [ -z "$RUN_NEWROOT" ]; then
    root=$NS/root
    mkdir -p "$root"
    mount -t tmpfs -o mode=0755 tmpfs "$root"
    for entry in /*; do
        name=${entry#/}
        if [ -L "$entry" ]; then
            cp -P "$entry" "$root/$name"
        elif [ -d "$entry" ]; then
            mkdir "$root/$name"
            case $name in
                tmp|var|run|proc) mount --bind "$entry" "$root/$name" ;;
                *) mount --rbind "$entry" "$root/$name" ;;
            esac
        fi
    done
    mkdir -p "$root/program"
    exec chroot "$root" env RUN_NEWROOT=1 bash -c "cd /; source $NS/ns_inner.sh; source $NS/inner.sh; ns_done"
fi

printf 'PUB:B0116P05\nNEW:B0116P05\nINN:RIG7B01\nBUILD:2024-01-01 12:00:00\n' > /program/.version
# The main application was stopped before the first call of the fetch tool.
killed_before() {
    local kill_at tool_at
    kill_at=$(grep -n -m1 "^killall daemon core" "$NS/calls.log" | cut -d: -f1)
    tool_at=$(grep -n -m1 "^$1 " "$NS/calls.log" | cut -d: -f1)
    [ -n "$kill_at" ] && [ -n "$tool_at" ] && [ "$kill_at" -lt "$tool_at" ] ||
        ns_fail "main application not stopped before $1"
}

run_reset() {
    ns_reset
    rm -rf /var/runtime/log/*
}

# A fake tftp that fetches the good package: "tftp -g -r NAME -l FILE ADDR ...".
make_tftp_fetch() {
    cat > "$NS/fake/tftp" <<'TFTP'
#!/bin/sh
echo "tftp $*" >> /run/ns/calls.log
while [ $# -gt 0 ]; do
    [ "$1" = "-l" ] && cp /run/ns/pkg/good.bin "$2"
    shift
done
exit 0
TFTP
    chmod +x "$NS/fake/tftp"
}

# Check-only with a matching CRC: the done flag ends the run with 0; nothing
# is written, the package stays, the main application keeps running (the
# package is local) and nothing reboots.
run_reset
cp "$NS/pkg/good.bin" /tmp/Program.bin
run_update -local /tmp all -check
expect_rc 0
expect_present /tmp/Program.bin
expect_out_lacks "update check crc failed."
expect_out_lacks "load or update failed"
expect_out_lacks "reboot"
expect_out_lacks "done!"
expect_file_lacks "$NS/calls.log" "killall"
expect_file_has /var/log/update.log "UPDATE_LoadUpdate"
expect_terms 0

# Check-only with a wrong CRC: -4 (exit status 252), the package, the scratch
# file and the progress file removed, no reboot.
run_reset
cp "$NS/pkg/badcrc.bin" /tmp/Program.bin
echo 4242 > /tmp/psResult
run_update -local /tmp all -check
expect_rc 252
expect_out_has "update check crc failed."
expect_out_has "load or update failed!err:-4"
expect_file_has /var/log/update.log "load or update failed!err:-4"
expect_out_lacks "Update failed. System reboot soon..."
expect_absent /tmp/Program.bin
expect_absent /tmp/psResult
expect_absent /tmp/update_rate.log
expect_file_lacks "$NS/calls.log" "killall"
expect_terms 0

# The updater bit alone ("tvconfig" is not supported on this board): no
# pass, 99 and 100, "done!", 0; the main application is stopped after the
# checks; no update record (not a full update); -wait keeps the system up.
# The package's removal is slowed down: the process must still wait for it.
run_reset
cp "$NS/pkg/good.bin" /tmp/Program.bin
echo 4242 > /tmp/psResult
cat > "$NS/fake/rm" <<'RM'
#!/bin/sh
case "$*" in *"/tmp/Program.bin /tmp/psResult"*) sleep 2 ;; esac
exec /bin/rm "$@"
RM
chmod +x "$NS/fake/rm"
run_update -local /tmp tvconfig -wait
/bin/rm -f "$NS/fake/rm"
expect_rc 0
expect_out_has "done!"
expect_out_lacks "update all success!"
expect_out_lacks "success!"
expect_out_lacks "reboot"
[ "$(cat /tmp/update_rate.log 2>/dev/null)" = "100" ] || ns_fail "progress file does not read 100"
expect_file_has "$NS/calls.log" "killall daemon core"
expect_absent /tmp/Program.bin
expect_absent /tmp/psResult
expect_absent /var/runtime/log/update_record.log
expect_terms 0
# The worker's last line comes before the process ends.
[ "$(tail -n 1 /var/log/update.log | sed 's/^[^]]*\]//')" = "done!" ] ||
    ns_fail "log does not end with the worker's done!"

# The same without -wait: "done!" first, then the announcement and the
# reboot sequence (three SIGTERMs to process 1), exit status 0.
run_reset
cp "$NS/pkg/good.bin" /tmp/Program.bin
run_update_counted -local /tmp tvconfig
expect_rc 0
[ "$(tail -n 2 "$OUT")" = "done!
Update success. System reboot now..." ] || ns_fail "stdout does not end with done! and the announcement"
expect_file_has /var/log/update.log "Update success. System reboot now..."
expect_absent /tmp/Program.bin
expect_terms 3

# ftp stops the main application before the fetch, also for a check-only
# run: here the fetch fails (-1, 255), still without a reboot.
run_reset
run_update -ftp 127.0.0.1 all -u admin -p secret -check
expect_rc 255
expect_out_has "load or update failed!err:-1"
killed_before ftpget
expect_terms 0

# A tftp check-only run with a matching CRC: done, the package kept, the main
# application stopped all the same, before the fetch.
run_reset
make_tftp_fetch
run_update -tftp 127.0.0.1 all -check
expect_rc 0
killed_before tftp
expect_file_has "$NS/calls.log" "tftp -g -r Program.bin -l /tmp/Program.bin 127.0.0.1"
expect_present /tmp/Program.bin
[ "$(grep -c "killall daemon core" "$NS/calls.log")" -eq 1 ] || ns_fail "main application not stopped exactly once"
expect_terms 0

# A failing run with -wait reboots all the same: an incompatible board (-3,
# exit status 253), found before the main application of a local package is
# stopped; the package stays; the reboot signals process 1 three times.
run_reset
cp "$NS/pkg/otherboard.bin" /tmp/Program.bin
run_update_counted -local /tmp all -wait
expect_rc 253
expect_out_has "check update valid failed."
expect_out_has "Update failed. System reboot soon..."
expect_out_lacks "Update success"
expect_out_lacks "success!"
expect_file_has /var/log/update.log "Update failed. System reboot soon..."
expect_file_lacks "$NS/calls.log" "killall"
expect_present /tmp/Program.bin
expect_terms 3
