# needs: update
# flashcp: how many blocks an erase covers, hexadecimal numbers and a
# leading plus, the usage
# and the refusals.
rig_need_update
NOR=$(mtd_by_name rig-nor)
E=65536
rigbox mtd unlock $NOR 0 1048576
dd if=/dev/urandom of=/tmp/img bs=1024 count=200 2>/dev/null

# LENGTH and whether block 1 (pre-written with 00) is erased by the copy
for c in "8193 00" "65536 00" "65537 ff"; do
	set -- $c
	rigbox mtd erase $NOR 0 $((4 * E))
	rigbox mtd writehex $NOR $((2 * E - 1)) 00
	rig_update flashcp -l $1 /tmp/img $NOR
	check_eq "length $1: exit status" 0 "$RIG_STATUS"
	check_eq "length $1: last byte of block 1" $2 "$(flash_hex $NOR $((2 * E - 1)) 1)"
	file_range /tmp/img 0 $1 > /tmp/want
	flash_read $NOR 0 $1 > /tmp/got
	check_same "length $1: copied" /tmp/want /tmp/got
done

rigbox mtd erase $NOR 0 $((4 * E))
# (NOR erases only whole blocks: the flash offset must be block-aligned)
rig_update flashcp -g 0x10 -l 0x100 -o 0x10000 /tmp/img $NOR
check_eq "hex numbers: exit status" 0 "$RIG_STATUS"
check_eq "hex numbers: 256 bytes from 16 at 65536" "$(file_range /tmp/img 16 256 | od -An -tx1 -v | tr -d ' \n')" \
	"$(flash_hex $NOR 65536 256)"
rigbox mtd erase $NOR 0 $((4 * E))
rig_update flashcp -g +0x10 -l +256 -o +65536 /tmp/img $NOR
check_eq "a leading plus: exit status" 0 "$RIG_STATUS"
check_eq "a leading plus: 256 bytes from 16 at 65536" "$(file_range /tmp/img 16 256 | od -An -tx1 -v | tr -d ' \n')" \
	"$(flash_hex $NOR 65536 256)"
rig_update flashcp -l 16 -o 0x400 /tmp/img $NOR
check_eq "an unaligned flash offset fails" 1 "$RIG_STATUS"
check_eq "nothing written there" "$(ff_hex 16)" "$(flash_hex $NOR 1024 16)"

: > /tmp/empty
rigbox mtd writehex $NOR 0 00
rig_update flashcp /tmp/empty $NOR
check_eq "empty file: exit status" 0 "$RIG_STATUS"
check_eq "empty file: three line ends only" "..." "$(tr '\n' . < $RIG_LAST_OUT)"
check_eq "empty file: nothing erased" 00 "$(flash_hex $NOR 0 1)"

for opt in -v -h; do
	rig_update flashcp $opt /tmp/img $NOR
	check_eq "$opt: exit status 1" 1 "$RIG_STATUS"
	check_grep "$opt: usage" '^update: Usage: flashcp \[-v\] -g file_offset -l file_length -o flash_offset$' $RIG_LAST_OUT
done
rig_update flashcp /tmp/img
check_eq "no device: exit status 1" 1 "$RIG_STATUS"
rig_update flashcp /tmp/img /tmp/empty
check_eq "a plain file as device: exit status 1" 1 "$RIG_STATUS"
check_grep "not an MTD device" '^update: /tmp/empty is not a MTD flash device$' $RIG_LAST_OUT
