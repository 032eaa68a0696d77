# On the fault-injecting device: a failed erase gives the applet's status 1
# and no write; checks that refuse a write before anything is erased.
. $RIG_FILES/flash-common.inc
flash_begin
F=$(mtd_by_name rig-faulty)
P=/sys/module/rig_faulty/parameters
B=131072
head -c $((2 * 1048576)) /dev/urandom > $W/Program.bin
head -c 2048 /dev/zero > $W/page
set_cmdline "console=ttyS0 rootfstype=jffs2"

echo 2 > $P/erase_fail_block
"$DRV" write 7 $F $W/Program.bin 2 4096 100000 0 > $W/out 2>&1 < /dev/null
cp $W/out "$RIG_OUT/out.erase"
check_grep "failed erase: result 1" "^result=1$" $W/out
check_grep "failed erase: message" "Erase flash failed.$" $W/out
check_eq "failed erase: no write" "" "$(rig_calls nandwrite)"
echo -1 > $P/erase_fail_block

while read name off len; do
	flash_write $F 0 $W/page > /dev/null
	ops=$(cat $P/erase_ops)
	"$DRV" write 7 $F $W/Program.bin 2 $off $len 0 > $W/out 2>&1 < /dev/null
	check_grep "$name: result -1" "^result=-1$" $W/out
	check_grep "$name: refused" "^Flash write refused: " $W/out
	check_eq "$name: nothing erased" "$ops" "$(cat $P/erase_ops)"
	check_eq "$name: no write" "" "$(rig_calls nandwrite)"
done <<LIST
length-0 4096 0
beyond-the-package 1048576 1048577
longer-than-the-partition 0 1048577
LIST
umount /proc/cmdline
