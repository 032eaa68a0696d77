# needs: update
# With RIG_BIN_BUSYBOX=update (here set by hand), /bin/busybox runs the
# program's flash applets, as the single-image road expects, and busybox's
# own applets otherwise.
rig_need_update
ln -sf /rig/bin/rigbox /bin/busybox
/bin/busybox flash_eraseall /dev/mtd3 > /tmp/out 2>&1; s=$?
check_eq "flash_eraseall through /bin/busybox" 0 "$s"
check_grep "the program's progress line" 'Erasing 128 Kibyte @ a00000 - 100% complete.' /tmp/out
check_eq "busybox's applets still work" hi "$(/bin/busybox echo hi)"
