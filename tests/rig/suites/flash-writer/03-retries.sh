# A NAND write whose tool fails every time: ten tries, nine pauses of one
# second (none after the tenth try), "NAND flash write final failed." and -1;
# the erase ran once.
. $RIG_FILES/flash-common.inc
[ -x /rig/bin/strace ] || rig_skip "no strace in the rig (RIG_HOST_BINS)"
flash_begin
head -c 65536 /dev/urandom > $W/Program.bin
set_cmdline "console=ttyS0 rootfstype=jffs2"
rig_fail_tool nandwrite -1 1

t0=$(date +%s)
/rig/bin/strace -qq -e trace=nanosleep,clock_nanosleep -e signal=none -o $W/pauses \
	"$DRV" write 7 /dev/mtd4 $W/Program.bin 2 0 65536 0 > $W/out 2>&1 < /dev/null
t1=$(date +%s)
cp $W/out "$RIG_OUT/out.retries"
check_grep "result -1" "^result=-1$" $W/out
check_eq "ten tries" 10 "$(rig_calls nandwrite | wc -l)"
check_eq "one erase" 1 "$(grep -c '^/tmp/busybox flash_eraseall /dev/mtd4$' $W/out)"
i=0
while [ $i -lt 10 ]; do
	check_grep "failure line $i" "NAND flash write failed\[$i\]\.$" $W/out
	i=$((i + 1))
done
check_grep "final message" "NAND flash write final failed." $W/out
check_nogrep "no Write flash over." "Write flash over." $W/out
cp $W/pauses "$RIG_OUT/pauses"
check_eq "nine pauses of one second, none after the tenth try" 9 \
	"$(grep -c 'sleep(.*{tv_sec=1, tv_nsec=0}' $W/pauses)"
check_eq "no other pause" 9 "$(grep -c sleep $W/pauses)"
check "nine pauses: at least 9 s" test $((t1 - t0)) -ge 9
umount /proc/cmdline
