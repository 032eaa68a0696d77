# needs: update
# "update -tftp 127.0.0.1 all -wait" with a package that carries no updater:
# the program writes the pass "All.bin" itself: rows 3, 4, 5 to mtd4, 5, 6,
# then the slave rows 12, 13 to mtd10, 11, publishing 60 to 95 on the way.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/all.bin /srv/tftp/Program.bin
pass_traced_update -tftp 127.0.0.1 all -wait
check_eq "exit status" 0 "$RIG_STATUS"

P=/srv/tftp/Program.bin
pass_check_row $P 3 /dev/mtd4 /tmp/Program.bin
pass_check_row $P 4 /dev/mtd5 /tmp/Program.bin
pass_check_row $P 5 /dev/mtd6 /tmp/Program.bin
pass_check_row $P 12 /dev/mtd10 /tmp/Program.bin
pass_check_row $P 13 /dev/mtd11 /tmp/Program.bin
check_eq "five writes and no other" 5 "$(rig_calls nandwrite | wc -l)"
check_eq "boot loaders untouched" "" "$(rig_calls nandwrite_mboot)"
check_eq "progress file" "60 65 70 80 85 90 95 99 100" "$(pass_progress_from 60)"
check_nogrep "no hand-over" "Launch update cmd" $RIG_LAST_OUT
check_grep "slave kernel" "update slave uImage......" $RIG_LAST_OUT
check_grep "slave program" "update slave program......" $RIG_LAST_OUT
check_nogrep "no slave boot loader" "loading slave u-boot" $RIG_LAST_OUT
check "flash applets from a copy of the program" cmp /tmp/busybox /bin/update
check "update recorded" test -s /var/runtime/log/update_record.log
check_eq "no reboot with -wait" "" "$(rig_signals)"
