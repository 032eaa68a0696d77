# needs: update
# Steps that the watch time-out (5 polls in this build) does not cut: a
# kernel write whose tries take 8 s (seven failures), and a handed-over
# updater that publishes nothing for 10 s. Both runs end with success and no
# reboot.
rig_need_update
[ -x $RIG_FILES/update_shortwatch ] || rig_skip "program with the short time-out not built"
UPDATE=$RIG_FILES/update_shortwatch

cp $RIG_FILES/kernel.bin /srv/tftp/Program.bin
rig_fail_tool nandwrite 7
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "retried write: exit status" 0 "$RIG_STATUS"
check_eq "retried write: eight tries of the kernel" 8 "$(grep -c " /dev/mtd4 " $RIG_STATE/calls/nandwrite)"
check_row "retried write: kernel partition holds row 3" /dev/mtd4 $RIG_FILES/kernel.bin 3
check_no_reboot "retried write"

rig_clear_records
rm -f /tmp/busybox
cp $RIG_FILES/silent.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "silent child: exit status" 0 "$RIG_STATUS"
check_eq "silent child: ran to its end" "update -local /tmp/ uImage -w -loop" "$(cat $RIG_STATE/silent-child 2>/dev/null)"
check_no_reboot "silent child"
