# needs: update
# flashcp on the fault-injecting device (NAND geometry, 2 KiB pages): a bit
# that reads back wrong, a failing erase and a failing write end with status
# 1; a plain file is no MTD device; usage errors.
rig_need_update
F=$(mtd_by_name rig-faulty)
P=/sys/module/rig_faulty/parameters
B=131072
W=/tmp/w
mkdir -p $W
dd if=/dev/urandom of=$W/img bs=1024 count=512 2>/dev/null

echo $((2 * B + 8192 + 5)) > $P/flip_offset
rig_update flashcp -l 24576 -o $((2 * B)) $W/img $F
check_eq "read-back mismatch: status 1" 1 "$RIG_STATUS"
check_grep "read-back mismatch: offset of its chunk" "update: verification mismatch at 0x2000$" "$RIG_LAST_OUT"
echo -1 > $P/flip_offset

rig_update flashcp -l 24576 -o $((2 * B)) $W/img $F
check_eq "without the flip: status 0" 0 "$RIG_STATUS"

echo 1 > $P/erase_fail_block
rig_update flashcp -l $((3 * B)) -o 0 $W/img $F
check_eq "failing erase: status 1" 1 "$RIG_STATUS"
check_grep "failing erase: message" "update: erase error at 0x20000 on $F (error Input/output error)$" "$RIG_LAST_OUT"
echo -1 > $P/erase_fail_block

echo 1 > $P/write_fail_block
rig_update flashcp -l $((3 * B)) -o 0 $W/img $F
check_eq "failing write: status 1" 1 "$RIG_STATUS"
check_grep "failing write: message" "update: write error at 0x20000 on $F, write returned -1 (error Input/output error)$" "$RIG_LAST_OUT"
echo -1 > $P/write_fail_block

head -c 4096 /dev/zero > $W/plain
rig_update flashcp $W/img $W/plain
check_eq "plain file as device: status 1" 1 "$RIG_STATUS"
check_grep "plain file as device: message" "^update: $W/plain is not a MTD flash device$" "$RIG_LAST_OUT"
check_eq "plain file unchanged" "$(head -c 4096 /dev/zero | md5sum)" "$(md5sum < $W/plain)"

for opts in "-v $W/img $F" "-h $W/img $F" "$W/img" "-g"; do
	rig_update flashcp $opts
	check_eq "usage ($opts): status 1" 1 "$RIG_STATUS"
	check_grep "usage ($opts): text" "^update: Usage: flashcp \[-v\] -g file_offset -l file_length -o flash_offset$" "$RIG_LAST_OUT"
done
