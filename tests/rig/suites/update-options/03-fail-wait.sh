# needs: update
# "update -tftp 127.0.0.1 uImage -wait" with a package whose CRC is wrong: the
# pass refuses it before writing, the temporary files go, the run fails with
# -4 (exit status 252) and the recorder reboots although "-wait" was given.
rig_need_update
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd4 0 /tmp/page > /dev/null
cp $RIG_FILES/crcfail.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status" 252 "$RIG_STATUS"
check_eq "nothing written" "" "$(rig_calls nandwrite)"
check_eq "kernel partition keeps its page of zeros" "$Z" "$(flash_hex /dev/mtd4 0 16)"
check_grep "CRC refused" '^update check crc failed.$' $RIG_LAST_OUT
check_grep "pass failure" 'update uImage.bin failed! ulRet=-4' $RIG_LAST_OUT
check_grep "worker failure" 'update failed! please try again!, ulRet=-4' $RIG_LAST_OUT
check_grep "failure announced" '^Update failed. System reboot soon...$' $RIG_LAST_OUT
check_nogrep "no success announced" 'Update success' $RIG_LAST_OUT
check_reboot
check_progress 101
check "package removed" test ! -e /tmp/Program.bin
check_grep "main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
