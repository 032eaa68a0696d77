# The configuration partition with "ubi1_0" mounted on /var/runtime (and a
# kernel command line that names jffs2): its contents are removed, the
# partition is not erased, "Write flash over." is not reported.
. $RIG_FILES/flash-common.inc
flash_begin
B=131072
head -c 4096 /dev/urandom > $W/Program.bin
head -c 2048 /dev/zero > $W/page
set_cmdline "console=ttyS0 root=/dev/mtdblock5 rootfstype=jffs2"
mount -t tmpfs ubi1_0 /var/runtime
mkdir -p /var/runtime/log
echo a > /var/runtime/a.cfg
echo b > /var/runtime/log/b.log
flash_write /dev/mtd3 $B $W/page > /dev/null
check_grep "ubi1_0 shows on /var/runtime" "^ubi1_0 /var/runtime " /proc/mounts

"$DRV" write 7 /dev/mtd3 $W/Program.bin 2 0 4096 0 > $W/out 2>&1 < /dev/null
cp $W/out "$RIG_OUT/out.ubi"
check_grep "result 0" "^result=0$" $W/out
check_eq "/var/runtime emptied" "" "$(ls -A /var/runtime)"
check_grep "removal reported" "^rm -rf /var/runtime/\*\.$" $W/out
check_nogrep "no Write flash over." "Write flash over." $W/out
check_nogrep "no erase" "flash_eraseall" $W/out
check_eq "partition not erased" "$(printf '%032d' 0)" "$(flash_hex /dev/mtd3 $B 16)"

umount /var/runtime
echo a > /var/runtime/a.cfg
"$DRV" write 7 /dev/mtd3 $W/Program.bin 2 0 4096 0 > $W/out 2>&1 < /dev/null
check_grep "without ubi1_0: result 0" "^result=0$" $W/out
check_grep "without ubi1_0: erased once" "^/tmp/busybox flash_eraseall /dev/mtd3$" $W/out
check_eq "without ubi1_0: partition erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd3 $B 16)"
check "without ubi1_0: /var/runtime kept" test -e /var/runtime/a.cfg
check_grep "without ubi1_0: Write flash over." "Write flash over.$" $W/out
umount /proc/cmdline
