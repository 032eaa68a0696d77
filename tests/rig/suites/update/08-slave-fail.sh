# needs: update
# "update -tftp 127.0.0.1 slavekernel slaveprogram -wait" whose slave kernel
# write fails every try: ten tries on /dev/mtd10, "update slave uImage
# failed." in the log, the slave program neither announced nor erased, the
# run fails with -1 and reboots although "-wait" was given.
rig_need_update
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd11 0 /tmp/page > /dev/null
cp $RIG_FILES/slaves.bin /srv/tftp/Program.bin
rig_fail_tool nandwrite -1 1
rig_update -tftp 127.0.0.1 slavekernel slaveprogram -wait
check_eq "exit status -1" 255 "$RIG_STATUS"
check_eq "ten tries, all of the slave kernel" 10 "$(rig_calls nandwrite | grep -c ' /dev/mtd10 ')"
check_eq "no other write" 10 "$(rig_calls nandwrite | wc -l)"
check_grep "slave kernel announced" '^update slave uImage\.\.\.\.\.\.$' $RIG_LAST_OUT
check_grep "final failure" 'NAND flash write final failed\.' $RIG_LAST_OUT
# (a log line that follows the final failure, which ends without a line end)
check_grep "the step's failure logged" '\[update_slave\.cpp [0-9]*\]update slave uImage failed\.' \
	/var/log/update.log
check_nogrep "slave program not announced" 'update slave program' $RIG_LAST_OUT
check_eq "slave program partition keeps its page of zeros" "$Z" "$(flash_hex /dev/mtd11 0 16)"
check_grep "failure announced" '^Update failed. System reboot soon...$' $RIG_LAST_OUT
check_progress 101
check_reboot
