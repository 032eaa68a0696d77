# The partition writer on NOR records 3 and 4: the sub-image goes through
# flashcp into /dev/mtd0 at its flash offset, straight from the package; the
# configuration partition is erased with flash_eraseall, and refused with
# nothing erased when one of its blocks is locked; the single-image
# writer writes the partition's own device at offset 0. A chip that stays
# locked is refused before the copy runs; the NOR unlock lifts the lock.
. $RIG_FILES/flash-common.inc
flash_begin
E=65536
CHIP=33554432
flash_package 128

# partitions of records 3 and 4 (offsets of our choosing, the sizes of
# record 3's rows); /dev/mtd1 .. /dev/mtd8
add_parts() {
	for p in uboot:0x0:0x60000 env:0x60000:0x20000 config:0x80000:0x1d0000 \
		kernel:0x250000:0x300000 program:0x550000:0xf50000 ActiveX:0x14a0000:0x200000 \
		ActiveX4:0x16a0000:0x100000 custom:0x17a0000:0x100000; do
		n=${p%%:*}; r=${p#*:}
		rigbox mtd addpart /dev/mtd0 $n $((${r%%:*})) $((${r#*:})) || echo "addpart $n failed"
	done
	rig_wait_dev /dev/mtd8
}
add_parts
head -c 1048576 /dev/zero | tr '\000' '\132' > $W/old

# write KEY DEV FLASH_OFFSET: the sub-image of 100000 bytes from offset 4096
while read key dev foff; do
	t="record $key $dev"
	flash_erase /dev/mtd0 $foff 1048576 > /dev/null
	flash_write /dev/mtd0 $foff $W/old > /dev/null
	"$DRV" write $key $dev $PKG 1 4096 100000 $foff > $W/out 2>&1 < /dev/null
	cp $W/out "$RIG_OUT/out.$key.$(basename $dev)"
	check_grep "$t: result 0" "^result=0$" $W/out
	check_grep "$t: command line" "^/tmp/busybox flashcp -g 4096 -l 100000 -o $foff $PKG /dev/mtd0$" $W/out
	check_grep "$t: Write flash over." "Write flash over.$" $W/out
	flash_read /dev/mtd0 $foff 100000 > $W/got
	check_same "$t: chip holds the sub-image at the flash offset" $W/sub $W/got
	check_eq "$t: rest of the last block erased" "$(ff_hex 8)" "$(flash_hex /dev/mtd0 $((foff + 100000)) 8)"
	check_eq "$t: next block untouched" 5a5a "$(flash_hex /dev/mtd0 $((foff + 2 * E)) 2)"
	flash_read $dev 0 100000 > $W/got
	check_same "$t: the partition's device shows it too" $W/sub $W/got
done <<LIST
3 /dev/mtd4 2424832
3 /dev/mtd6 21626880
4 /dev/mtd7 23724032
LIST

head -c 2048 /dev/zero > $W/page
flash_write /dev/mtd3 $E $W/page > /dev/null
"$DRV" write 3 /dev/mtd3 $PKG 1 0 4096 0 > $W/out 2>&1 < /dev/null
check_grep "configuration: result 0" "^result=0$" $W/out
check_grep "configuration: erase command" "^/tmp/busybox flash_eraseall /dev/mtd3$" $W/out
check_eq "configuration: erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd3 $E 16)"

# a locked block anywhere in the configuration partition: refused before
# flash_eraseall runs, nothing erased (its first and its last block keep the
# page laid on them)
N=/sys/module/rig_nor/parameters
CFG_LAST=$((0x1d0000 - E))
while read name lock; do
	flash_erase /dev/mtd3 0 $((0x1d0000)) > /dev/null
	flash_write /dev/mtd3 0 $W/page > /dev/null
	flash_write /dev/mtd3 $CFG_LAST $W/page > /dev/null
	rigbox mtd lock /dev/mtd3 $lock $E
	erases=$(cat $N/erase_ops)
	"$DRV" write 3 /dev/mtd3 $PKG 1 0 4096 0 > $W/out 2>&1 < /dev/null
	cp $W/out "$RIG_OUT/out.config-$name"
	rigbox mtd unlock /dev/mtd3 $lock $E
	check_grep "configuration, $name: result -1" "^result=-1$" $W/out
	check_grep "configuration, $name: refused" \
		"^Flash write refused: block at $(printf '0x%x' $lock) of /dev/mtd3 cannot be erased (locked)$" $W/out
	check_nogrep "configuration, $name: no erase run" "flash_eraseall" $W/out
	check_eq "configuration, $name: no block erased" "$erases" "$(cat $N/erase_ops)"
	check_eq "configuration, $name: first block kept" "$(printf '%032d' 0)" "$(flash_hex /dev/mtd3 0 16)"
	check_eq "configuration, $name: last block kept" "$(printf '%032d' 0)" \
		"$(flash_hex /dev/mtd3 $CFG_LAST 16)"
done <<LIST
first-block-locked 0
last-block-locked $CFG_LAST
LIST

head -c 70000 /dev/urandom > $W/kernel.img
flash_write /dev/mtd0 $((0x250000)) $W/old > /dev/null
"$DRV" image 3 /dev/mtd4 $W/kernel.img 1 0 70000 0 > $W/out 2>&1 < /dev/null
check_grep "image: result 0" "^result=0$" $W/out
check_grep "image: into the partition's own device" "^/tmp/busybox flashcp -g 0 -l 70000 -o 0 $W/kernel.img /dev/mtd4$" $W/out
flash_read /dev/mtd4 0 70000 > $W/got
check_same "image: partition holds the image" $W/kernel.img $W/got

# a chip that powers up locked
rmmod rig_nor
insmod /rig/modules/rig_nor.ko size=$CHIP erasesize=$E locked=1
rig_wait_dev /dev/mtd0
add_parts
"$DRV" write 3 /dev/mtd4 $PKG 1 4096 100000 2424832 > $W/out 2>&1 < /dev/null
cp $W/out "$RIG_OUT/out.locked"
# refused before the copy: no flashcp run, no retries, nothing erased
check_grep "locked chip: result -1" "^result=-1$" $W/out
check_grep "locked chip: refused" \
	"^Flash write refused: block at 0x250000 of /dev/mtd0 cannot be written (locked)$" $W/out
check_eq "locked chip: no copy tried" 0 "$(grep -c 'NOR flash write failed' $W/out)"

P=/sys/module/rig_nor/parameters
"$DRV" unlock 7 > $W/out 2>&1
check_eq "unlock on a NAND record: nothing" "$(printf '\nresult=0')" "$(cat $W/out)"
check_eq "unlock on a NAND record: no MEMUNLOCK" 0 "$(cat $P/unlock_ops)"
"$DRV" unlock 3 > $W/out 2>&1
check_grep "unlock: reported" "^unlock flash success!$" $W/out
check_eq "unlock: one MEMUNLOCK" 1 "$(cat $P/unlock_ops)"
check_eq "unlock: whole chip unlocked" unlocked "$(rigbox mtd islocked /dev/mtd0 0 $CHIP)"
"$DRV" write 3 /dev/mtd4 $PKG 1 4096 100000 2424832 > $W/out 2>&1 < /dev/null
check_grep "after the unlock: result 0" "^result=0$" $W/out

rmmod rig_nor
insmod /rig/modules/rig_nor.ko size=$CHIP erasesize=$E nolock=1
rig_wait_dev /dev/mtd0
"$DRV" unlock 3 > $W/out 2>&1
check_grep "no lock support: reported" "^failed to unlock flash, error Operation not supported$" $W/out
