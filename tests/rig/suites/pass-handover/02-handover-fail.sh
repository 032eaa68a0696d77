# needs: update
# The child's exit status is the pass's result and the run's (3 here); the
# failed child keeps the package, and the link, a second name of it, is
# removed. A forced run still verifies the CRC before it hands over: a wrong
# one ends with -4 (252) and nothing is extracted. A pass whose row is
# missing stops the run before its first hand-over. Every failure reboots.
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

# The rows of every pass are checked before the first hand-over: the slave
# kernel's pass would find no row 12, so the kernel's is not handed over
# either.
rig_clear_records
rm -f $RIG_STATE/pass-child.* /tmp/busybox /tmp/Program.bin $RIG_STATE/signals
cp $RIG_FILES/script.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage slavekernel -wait
check_eq "slave kernel's row missing: exit status" 255 "$RIG_STATUS"
check_grep "slave kernel's row missing: refusal" \
	"^Flash write refused: the package carries no sub-image for /dev/mtd10 (row 12)$" $RIG_LAST_OUT
check_grep "slave kernel's row missing: its pass named" \
	"^update SlaveKernel.bin failed! ulRet=-1$" $RIG_LAST_OUT
check "slave kernel's row missing: no child" test ! -e $RIG_STATE/pass-child.n
check "slave kernel's row missing: nothing extracted" test ! -e /tmp/busybox
check_eq "slave kernel's row missing: nothing written" "" "$(rig_calls nandwrite)"
check_reboot "slave kernel's row missing"
