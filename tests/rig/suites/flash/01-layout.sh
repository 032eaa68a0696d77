# The NAND chip laid out as board record 7: mtd0 the whole chip, mtd1..mtd15
# the partition table's rows at their offsets.
i=1
for row in $RIG_PARTS_TABLE7; do
	n=${row%%:*}; r=${row#*:}; size=$((${r#*:}))
	check_eq "mtd$i is $n" "mtd$i: $(printf '%08x %08x' $size $RIG_NAND_BLOCK) \"$n\"" \
		"$(grep "^mtd$i:" /proc/mtd)"
	i=$((i + 1))
done
check_eq "mtd0 is the whole 128 MiB chip, 2 KiB pages" \
	"type=4 flags=0x400 size=134217728 erasesize=131072 writesize=2048 oobsize=64" \
	"$(rigbox mtd info /dev/mtd0)"
check_eq "bad block 1 of kernel" bad "$(rigbox mtd isbad /dev/mtd4 0x20000)"
check_eq "block 0 of kernel is good" good "$(rigbox mtd isbad /dev/mtd4 0)"
check_eq "bad block 0 of program" bad "$(rigbox mtd isbad /dev/mtd5 0)"
check_eq "the chip sees the kernel's bad block" bad "$(rigbox mtd isbad /dev/mtd0 $((0xcc0000 + 0x20000)))"
