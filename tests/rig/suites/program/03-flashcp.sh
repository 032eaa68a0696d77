# needs: update
# The flashcp applet: erase, copy and verify on the NOR stand-in; a locked
# block in the range refuses the copy before anything is erased; on the
# fault-injecting device (no lock support) the copy goes on, and a bit that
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

# the second of the two blocks that the file covers locked: refused before
# the first erase, so the block before it keeps its bytes
rigbox mtd writehex $NOR 0 00
rigbox mtd writehex $NOR $((0x10000)) 00
rigbox mtd lock $NOR $((0x10000)) $((0x10000))
rig_update flashcp /tmp/img $NOR
check_eq "locked block: exit status 1" 1 "$RIG_STATUS"
check_grep "locked block reported" "^update: block at 0x10000 on $NOR is locked, nothing erased$" $RIG_LAST_OUT
check_nogrep "no erase progress" "Erasing block" $RIG_LAST_OUT
check_eq "block 0 not erased" 00 "$(flash_hex $NOR 0 1)"
check_eq "block 1 not erased" 00 "$(flash_hex $NOR $((0x10000)) 1)"
rigbox mtd unlock $NOR $((0x10000)) $((0x10000))

F=$(mtd_by_name rig-faulty)
echo $((8192 + 5)) > /sys/module/rig_faulty/parameters/flip_offset
rig_update flashcp -l 20000 /tmp/img $F
check_eq "bit flip: exit status 1" 1 "$RIG_STATUS"
check_grep "mismatch at its chunk" "update: verification mismatch at 0x2000" $RIG_LAST_OUT
