# The NOR stand-in: erase gives 0xff, a write only clears bits, blocks lock
# (the module was loaded with every block locked) and MEMUNLOCK unlocks.
NOR=$(mtd_by_name rig-nor)
E=65536
check_eq "NOR geometry" "type=3 flags=0xc00 size=1048576 erasesize=65536 writesize=1 oobsize=0" \
	"$(rigbox mtd info $NOR)"
check_eq "locked at load" locked "$(rigbox mtd islocked $NOR 0 $E)"
check_eq "a write to a locked block fails with EROFS" errno=30 "$(rigbox mtd writehex $NOR 0 00 2>/dev/null)"
check_eq "an erase of a locked block fails with EROFS" errno=30 "$(rigbox mtd erase $NOR 0 $E 2>/dev/null)"
check "MEMUNLOCK of the whole chip" rigbox mtd unlock $NOR 0 1048576
check_eq "unlocked" unlocked "$(rigbox mtd islocked $NOR 0 1048576)"

check_eq "fresh chip reads 0xff" "$(ff_hex 8)" "$(flash_hex $NOR 0 8)"
rigbox mtd writehex $NOR 0 f0a5c30f
check_eq "write on erased flash" f0a5c30f "$(flash_hex $NOR 0 4)"
rigbox mtd writehex $NOR 0 0fffff00
check_eq "a second write only clears bits" 00a5c300 "$(flash_hex $NOR 0 4)"
rigbox mtd writehex $NOR 0 ffffffff
check_eq "writing 0xff sets nothing" 00a5c300 "$(flash_hex $NOR 0 4)"
rigbox mtd writehex $NOR $((E - 2)) 1234
check "erase block 0" rigbox mtd erase $NOR 0 $E
check_eq "erase sets 0xff" "$(ff_hex 4)" "$(flash_hex $NOR 0 4)"
check_eq "erase covers the whole block" ffff "$(flash_hex $NOR $((E - 2)) 2)"
check_eq "misaligned erase refused" errno=22 "$(rigbox mtd erase $NOR 100 $E 2>/dev/null)"

check "MEMLOCK block 1" rigbox mtd lock $NOR $E $E
check_eq "block 1 locked" locked "$(rigbox mtd islocked $NOR $E $E)"
check_eq "block 0 still unlocked" unlocked "$(rigbox mtd islocked $NOR 0 $E)"
check_eq "erase of blocks 0-1 fails" errno=30 "$(rigbox mtd erase $NOR 0 $((2 * E)) 2>/dev/null)"
rigbox mtd writehex $NOR 0 00
check_eq "block 0 writable beside a locked block" 00 "$(flash_hex $NOR 0 1)"
check "unlock block 1" rigbox mtd unlock $NOR $E $E
check "erase blocks 0-1" rigbox mtd erase $NOR 0 $((2 * E))
check "MEMGETBADBLOCK answers good on NOR" test "$(rigbox mtd isbad $NOR 0)" = good
