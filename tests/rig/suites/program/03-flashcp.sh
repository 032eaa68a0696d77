# needs: update
# The flashcp applet: erase, copy and verify on the NOR stand-in; a bit that
# flips on read-back fails the verification.
rig_need_update
NOR=$(mtd_by_name rig-nor)
rigbox mtd unlock $NOR 0 1048576
dd if=/dev/urandom of=/tmp/img bs=1000 count=100 2>/dev/null
rigbox mtd writehex $NOR $((0x30000)) 00
rig_update flashcp -g 100 -l 70000 -o 0x10000 /tmp/img $NOR
check_eq "exit status" 0 "$RIG_STATUS"
file_range /tmp/img 100 70000 > /tmp/want
flash_read $NOR $((0x10000)) 70000 > /tmp/got
check_same "region copied" /tmp/want /tmp/got
check_eq "rest of the second block left erased" "$(ff_hex 8)" "$(flash_hex $NOR $((0x10000 + 70000)) 8)"
check_eq "third block not erased" 00 "$(flash_hex $NOR $((0x30000)) 1)"

rigbox mtd lock $NOR 0 $((0x10000))
rig_update flashcp /tmp/img $NOR
check_eq "locked block: exit status 1" 1 "$RIG_STATUS"
check_grep "erase error reported" "update: erase error at 0x0" $RIG_LAST_OUT

F=$(mtd_by_name rig-faulty)
echo $((8192 + 5)) > /sys/module/rig_faulty/parameters/flip_offset
rig_update flashcp -l 20000 /tmp/img $F
check_eq "bit flip: exit status 1" 1 "$RIG_STATUS"
check_grep "mismatch at its chunk" "update: verification mismatch at 0x2000" $RIG_LAST_OUT
