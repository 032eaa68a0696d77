# needs: update
# The child's exit status is the pass's result and the run's (3 here); the
# failed child keeps the package, and the link, a second name of it, is
# removed. A forced run still verifies the CRC before it hands over: a wrong
# one ends with -4 (252) and nothing is extracted. Both failures reboot.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/script.bin /srv/tftp/Program.bin
echo 3 > $RIG_STATE/pass-child.rc
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status of the child" 3 "$RIG_STATUS"
check_eq "one child" 1 "$(cat $RIG_STATE/pass-child.n)"
check_grep "launch failure reported" "^Launch update cmd (.*) failed" $RIG_LAST_OUT
check_eq "the child saw the package and its link" "link: lnuImage.bin" "$(grep '^link:' $RIG_STATE/pass-child.1)"
check_same "the package kept" /srv/tftp/Program.bin /tmp/Program.bin
check_eq "no link left" "" "$(ls /tmp | grep '^ln')"
check_grep "failure announced" "Update failed. System reboot soon..." $RIG_LAST_OUT
rig_wait_signals 3 TERM 12
check_eq "rebooted after the failure" 3 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"

rm -f $RIG_STATE/pass-child.* /tmp/busybox $RIG_STATE/signals
cp $RIG_FILES/badcrc.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage -force -wait
check_eq "exit status of a wrong CRC, forced" 252 "$RIG_STATUS"
check_grep "CRC failure" "update check crc failed." $RIG_LAST_OUT
check "nothing extracted" test ! -e /tmp/busybox
check "no child" test ! -e $RIG_STATE/pass-child.n
check_eq "nothing written" "" "$(rig_calls nandwrite)"
