# needs: update
# The watch time-out (5 polls in this build) ends the child's run while its
# question is still unanswered: an answer typed afterwards is not taken, and
# nothing is written, neither the boot environment nor a boot loader. The
# first process, waiting for the child, does not time out itself: it ends
# with the child's status (-5, 251).
rig_need_update
[ -x $RIG_FILES/update_shortwatch ] || rig_skip "program with the short time-out not built"
. $RIG_FILES/env.inc
env_installed
env_lay
cp $RIG_FILES/uboot-watch.bin /srv/tftp/Program.bin
mkfifo /tmp/answer
( sleep 14; printf 'y\r' ) > /tmp/answer &
UPDATE=$RIG_FILES/update_shortwatch RIG_INPUT=/tmp/answer rig_update -tftp 127.0.0.1 u-boot -wait
rm -f /tmp/answer
check_eq "exit status: the child's time-out" 251 "$RIG_STATUS"
check_grep "the child asked" 'please confirm (y/n):' $RIG_LAST_OUT
check_grep "the late answer is not taken" 'run ended before the answer: u-boot.bin not updated.$' $RIG_LAST_OUT
check_eq "nothing written" "" "$(rig_calls nandwrite_mboot)$(rig_calls nandwrite)"
check_eq "boot loader partition untouched" ffffffff "$(flash_hex /dev/mtd1 0 4)"
env_check "late answer" kept
check_grep "the first process ends on the child's status" '^err:251!$' $RIG_LAST_OUT
