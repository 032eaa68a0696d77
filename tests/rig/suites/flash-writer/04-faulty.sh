# On the fault-injecting device: a failed erase gives the applet's status 1
# and no write; checks that refuse a write before anything is erased, a
# driver without the bad-block query among them, as flash_eraseall refuses it.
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

# A NAND driver that does not answer the bad-block query: flash_eraseall
# would refuse it, and so does the check before it, with nothing erased.
while read err text; do
	echo $err > $P/isbad_err
	flash_write $F 0 $W/page > /dev/null
	ops=$(cat $P/erase_ops)
	"$DRV" write 7 $F $W/Program.bin 2 4096 100000 0 > $W/out 2>&1 < /dev/null
	check_grep "bad-block query $err: result -1" "^result=-1$" $W/out
	check_grep "bad-block query $err: refused" \
		"^Flash write refused: bad-block query of $F at 0x0 failed (error $text)$" $W/out
	check_nogrep "bad-block query $err: no erase run" "flash_eraseall" $W/out
	check_eq "bad-block query $err: nothing erased" "$ops" "$(cat $P/erase_ops)"
	check_eq "bad-block query $err: page kept" "$(printf '%032d' 0)" "$(flash_hex $F 0 16)"
	check_eq "bad-block query $err: no write" "" "$(rig_calls nandwrite)"
	# the applet itself refuses the same device
	/tmp/busybox flash_eraseall $F > $W/out 2>&1
	check_eq "bad-block query $err: flash_eraseall refuses it too" 1 "$?"
done <<LIST
95 Operation not supported
524 Unknown error 524
LIST
echo 0 > $P/isbad_err
umount /proc/cmdline
