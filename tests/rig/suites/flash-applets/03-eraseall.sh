# needs: update
# flash_eraseall: progress lines, the bad block of the kernel partition
# skipped with its message, the bad-block query "not supported" (errno 95 and
# the kernel's 524) on NAND (status 1, nothing erased) and on NOR
# (everything erased after one query).
rig_need_update
B=131072
P=/sys/module/rig_faulty/parameters
W=/tmp/w
mkdir -p $W
head -c 2048 /dev/zero > $W/page

# kernel partition, 64 blocks, block 1 bad
flash_write /dev/mtd4 0 $W/page > /dev/null
flash_write /dev/mtd4 $((2 * B)) $W/page > /dev/null
rig_update flash_eraseall /dev/mtd4
check_eq "kernel partition: status 0" 0 "$RIG_STATUS"
# The skip message follows block 0's progress line and ends its own line;
# block 2's progress line comes next.
printf '\rErasing 128 Kibyte @ 0 -  0%% complete.update: \nSkipping bad block at 0x00020000\n\rErasing 128 Kibyte @ 40000 -  3%% complete.' > $W/skip
head -c $(wc -c < $W/skip) "$RIG_LAST_OUT" > $W/skip.out
check_same "bad block skipped with its message" $W/skip $W/skip.out
check_grep "last progress line at 100%" "Erasing 128 Kibyte @ 800000 - 100% complete.$" "$RIG_LAST_OUT"
check_nogrep "no progress line for the bad block" "@ 20000 -" "$RIG_LAST_OUT"
check_eq "block 0 erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 0 16)"
check_eq "block 2 erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 $((2 * B)) 16)"

reload_faulty() {
	rmmod rig_faulty
	insmod /rig/modules/rig_faulty.ko "$@"
	rig_wait_dev /dev/mtd16
	F=$(mtd_by_name rig-faulty)
}

# four blocks: 0%, 25%, 50%, 75%, then 100%
reload_faulty size=$((4 * B))
rig_update flash_eraseall $F
check_eq "four blocks: status 0" 0 "$RIG_STATUS"
printf '\rErasing 128 Kibyte @ 0 -  0%% complete.\rErasing 128 Kibyte @ 20000 - 25%% complete.\rErasing 128 Kibyte @ 40000 - 50%% complete.\rErasing 128 Kibyte @ 60000 - 75%% complete.\rErasing 128 Kibyte @ 80000 - 100%% complete.\n' > $W/progress
check_same "four blocks: progress lines" $W/progress "$RIG_LAST_OUT"

for e in 95 524; do
	reload_faulty type=nand isbad_err=$e
	flash_write $F 0 $W/page > /dev/null
	rig_update flash_eraseall $F
	check_eq "NAND, query fails with $e: status 1" 1 "$RIG_STATUS"
	check_grep "NAND, query fails with $e: message" "^update: bad block check not available$" "$RIG_LAST_OUT"
	check_eq "NAND, query fails with $e: nothing erased" "$(printf '%032d' 0)" "$(flash_hex $F 0 16)"

	reload_faulty type=nor isbad_err=$e
	flash_write $F 0 $W/page > /dev/null
	rig_update flash_eraseall $F
	check_eq "NOR, query fails with $e: status 0" 0 "$RIG_STATUS"
	check_eq "NOR, query fails with $e: one query" 1 "$(cat $P/isbad_ops)"
	check_eq "NOR, query fails with $e: every block erased" 8 "$(cat $P/erase_ops)"
	check_eq "NOR, query fails with $e: block 0 erased" "$(ff_hex 16)" "$(flash_hex $F 0 16)"
done

reload_faulty isbad_err=5
rig_update flash_eraseall $F
check_eq "other query failure: status 1" 1 "$RIG_STATUS"
check_grep "other query failure: message" "^update: MEMGETBADBLOCK error (error Input/output error)$" "$RIG_LAST_OUT"

head -c 4096 /dev/zero > $W/plain
rig_update flash_eraseall $W/plain
check_eq "regular file: status 1" 1 "$RIG_STATUS"
check_grep "regular file: message" "^update: $W/plain: not a char device$" "$RIG_LAST_OUT"
rig_update flash_eraseall
check_eq "no device: status 1" 1 "$RIG_STATUS"
check_grep "no device: usage" "^update: Usage: flash_eraseall MTD_DEVICE$" "$RIG_LAST_OUT"
