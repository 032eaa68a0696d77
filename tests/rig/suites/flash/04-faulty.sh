# The fault-injecting MTD device and nandsim's answers to unsupported requests.
F=$(mtd_by_name rig-faulty)
P=/sys/module/rig_faulty/parameters
B=131072
check_eq "faulty device geometry" "type=4 flags=0x400 size=1048576 erasesize=131072 writesize=2048 oobsize=0" \
	"$(rigbox mtd info $F)"
check_eq "bad-block query answers good" good "$(rigbox mtd isbad $F 0)"
echo 95 > $P/isbad_err
check_eq "bad-block query not supported (EOPNOTSUPP)" errno=95 "$(rigbox mtd isbad $F 0 2>/dev/null)"
echo 524 > $P/isbad_err
check_eq "bad-block query not supported (kernel ENOTSUPP)" errno=524 "$(rigbox mtd isbad $F 0 2>/dev/null)"
echo 0 > $P/isbad_err
echo 1,3 > $P/badblocks
check_eq "listed block 3 is bad" bad "$(rigbox mtd isbad $F $((3 * B)))"
check_eq "block 2 is good" good "$(rigbox mtd isbad $F $((2 * B)))"

echo 2 > $P/erase_fail_block
check "erase of block 1 works" rigbox mtd erase $F $B $B
check_eq "erase of block 2 fails with EIO" errno=5 "$(rigbox mtd erase $F $((2 * B)) $B 2>/dev/null)"
echo -1 > $P/erase_fail_block
echo 3 > $P/write_fail_block
check_eq "write into block 3 fails with EIO" errno=5 "$(rigbox mtd writehex $F $((3 * B)) 00 2>/dev/null)"
check "write into block 0 works" rigbox mtd writehex $F 0 a5a5
echo -1 > $P/write_fail_block
echo 1 > $P/flip_offset
check_eq "bit flipped on read-back" a5a4 "$(flash_hex $F 0 2)"
echo -1 > $P/flip_offset
check_eq "no flip once cleared" a5a5 "$(flash_hex $F 0 2)"

# what nandsim answers for a request it does not implement
check_eq "nandsim MEMLOCK: kernel ENOTSUPP" errno=524 "$(rigbox mtd lock /dev/mtd4 0 $B 2>/dev/null)"
