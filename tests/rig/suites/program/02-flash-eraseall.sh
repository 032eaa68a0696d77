# needs: update
# The flash_eraseall applet on real NAND partitions: a bad block is skipped,
# the rest erased; a NAND device without a bad-block query is refused.
rig_need_update
B=131072
dd if=/dev/zero of=/tmp/zero bs=1024 count=512 2>/dev/null
/usr/sbin/nandwrite -p /dev/mtd4 -g 0 -l $((3 * B)) -m /tmp/zero > /dev/null
rig_update flash_eraseall /dev/mtd4
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "bad block reported" "Skipping bad block at 0x00020000" $RIG_LAST_OUT
check_eq "block 0 erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 0 16)"
check_eq "block 3 erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 $((3 * B)) 16)"
check_eq "last block erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 $((0x800000 - B)) 16)"

F=$(mtd_by_name rig-faulty)
rigbox mtd writehex $F 0 00
echo 95 > /sys/module/rig_faulty/parameters/isbad_err
rig_update flash_eraseall $F
check_eq "refused: exit status 1" 1 "$RIG_STATUS"
check_grep "message" "update: bad block check not available" $RIG_LAST_OUT
check_eq "nothing erased" 00 "$(flash_hex $F 0 1)"
echo 0 > /sys/module/rig_faulty/parameters/isbad_err

rig_update flash_eraseall /tmp/zero
check_eq "a regular file: exit status 1" 1 "$RIG_STATUS"
check_grep "not a char device" "update: /tmp/zero: not a char device" $RIG_LAST_OUT
