# needs: update
# flashcp on the NOR stand-in: the blocks that the region covers are erased,
# the region written and read back; the rest of the last block stays erased
# and the blocks around it keep their old bytes. Expected images are built
# here with dd from the same input files.
rig_need_update
NOR=$(mtd_by_name rig-nor)
E=65536
SIZE=1048576
W=/tmp/w
mkdir -p $W
dd if=/dev/urandom of=$W/img bs=1024 count=256 2>/dev/null
# old contents: every byte 0x5a
head -c $SIZE /dev/zero | tr '\000' '\132' > $W/old

reset_chip() {
	flash_erase $NOR 0 $SIZE > /dev/null && flash_write $NOR 0 $W/old > /dev/null
}

# expect G L O: the old contents, blocks from O covering L bytes erased, then
# L bytes of the image from G at O
expect() {
	cp $W/old $W/exp
	nb=$((($2 + E - 1) / E))
	[ $nb -gt 0 ] && head -c $((nb * E)) /dev/zero | tr '\000' '\377' |
		dd of=$W/exp bs=$E seek=$(($3 / E)) conv=notrunc 2>/dev/null
	tail -c +$(($1 + 1)) $W/img | head -c $2 > $W/part
	dd if=$W/part of=$W/exp bs=$E seek=$(($3 / E)) conv=notrunc 2>/dev/null
}

while read name g l o; do
	reset_chip
	if [ "$l" = - ]; then
		rig_update flashcp -g $g -o $o $W/img $NOR
		l=$((262144 - g))
	else
		rig_update flashcp -g $g -l $l -o $o $W/img $NOR
	fi
	check_eq "$name: status 0" 0 "$RIG_STATUS"
	expect $g $l $o
	flash_read $NOR 0 $SIZE > $W/got
	check_same "$name: chip holds the region, erased rest, old bytes around" $W/exp $W/got
	nb=$((($l + E - 1) / E))
	if [ $((l % E)) -ne 0 ]; then
		check_eq "$name: byte after the region is erased" ff "$(flash_hex $NOR $((o + l)) 1)"
	fi
	check_eq "$name: next block untouched" 5a "$(flash_hex $NOR $((o + nb * E)) 1)"
	check_grep "$name: erase progress ends at 100%" "Erasing block: $nb/$nb (100%)" "$RIG_LAST_OUT"
done <<LIST
8193-bytes 100 8193 65536
one-block 0 65536 131072
one-block-and-a-byte 16 65537 262144
rest-of-file 4096 - 524288
LIST

# a flash offset in hexadecimal
reset_chip
rig_update flashcp -l 0x400 -o 0x10000 $W/img $NOR
check_eq "hex offsets: status 0" 0 "$RIG_STATUS"
expect 0 1024 65536
flash_read $NOR 0 $SIZE > $W/got
check_same "hex offsets: written at 0x10000" $W/exp $W/got

# refused before anything is erased
while read name opts msg; do
	reset_chip
	rig_update flashcp $(echo "$opts" | tr _ " ") $W/img $NOR
	check_eq "$name: status 1" 1 "$RIG_STATUS"
	check_grep "$name: message" "$msg" "$RIG_LAST_OUT"
	flash_read $NOR 0 $SIZE > $W/got
	check_same "$name: chip untouched" $W/old $W/got
done <<LIST
unaligned-offset -o_100 not on an erase block boundary
beyond-the-chip -l_131072_-o_983040 do not fit in
beyond-the-file -g_200000_-l_65536 fewer than offset 200000 + length 65536
offset-past-the-end -g_300000 is past the end of
length-that-wraps -l_0x100000000 number out of range
LIST
