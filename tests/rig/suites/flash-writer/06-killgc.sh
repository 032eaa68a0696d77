# The JFFS2 collector stop: one kill command per MTD device that /proc/mtd
# lists, each reported first.
. $RIG_FILES/flash-common.inc
flash_begin
n=$(grep -c '^mtd' /proc/mtd)
"$DRV" killgc > $W/out 2>&1 < /dev/null
check_grep "result 0" "^result=0$" $W/out
check_eq "one kill command per device" "$n" "$(grep -c '^kill cmd killall -9 jffs2_gcd_mtd[0-9]*$' $W/out)"
check_grep "the last device" "^kill cmd killall -9 jffs2_gcd_mtd$((n - 1))$" $W/out
