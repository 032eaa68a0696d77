# needs: update
# Steps that never end are cut at their bound (30 s in this build, and 10 s
# more for a handed-over updater, which bounds its own steps): a nandwrite
# that never returns and a handed-over updater that never returns are killed
# with their process group, and the run takes its failure road: the log
# line, the reboot (-wait or not) and the exit status.
rig_need_update
[ -x $RIG_FILES/update_shortwatch ] || rig_skip "program with the short time-out not built"
UPDATE=$RIG_FILES/update_shortwatch
# gone PID: the process has ended (a zombie has too)
gone() { ! kill -0 "$1" 2>/dev/null || grep -q ') Z' /proc/$1/stat 2>/dev/null; }

cp $RIG_FILES/bound-kernel.bin /srv/tftp/Program.bin
rig_hang_tool nandwrite 100000
rig_update -tftp 127.0.0.1 uImage -wait
rig_hang_tool nandwrite
check_eq "hung nandwrite: exit status" 255 "$RIG_STATUS"
check_grep "hung nandwrite: killed at the bound" "^step bound of 30 seconds passed: [^ ]*nandwrite (process [0-9]*) killed with its process group$" $RIG_LAST_OUT
check_grep "hung nandwrite: in the log too" "step bound of 30 seconds passed: [^ ]*nandwrite (process [0-9]*) killed with its process group$" /var/log/update.log
check_grep "hung nandwrite: the kernel step fails" "update uImage failed\." /var/log/update.log
check_grep "hung nandwrite: failure road" "^Update failed. System reboot soon...$" $RIG_LAST_OUT
check_eq "hung nandwrite: one try, no retry after the bound" 1 "$(grep -c " /dev/mtd4 " $RIG_STATE/calls/nandwrite)"
pid=$(awk '$1 == "nandwrite" { print $2 }' $RIG_STATE/hang.log | tail -n 1)
check "hung nandwrite: the tool is gone" gone "$pid"
check_reboot "hung nandwrite"

rig_clear_records
rm -f /tmp/busybox $RIG_STATE/hung-child
cp $RIG_FILES/hung.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "hung child: exit status" 255 "$RIG_STATUS"
check "hung child: it was started" test -s $RIG_STATE/hung-child
check_grep "hung child: killed at its bound and margin" "^step bound of 40 seconds passed: chmod +x /tmp/busybox; .* killed with its process group$" $RIG_LAST_OUT
check_grep "hung child: in the log too" "step bound of 40 seconds passed: chmod +x /tmp/busybox; .* killed with its process group$" /var/log/update.log
check_grep "hung child: the launch fails" "^Launch update cmd (.*) failed$" $RIG_LAST_OUT
check_grep "hung child: failure road" "^Update failed. System reboot soon...$" $RIG_LAST_OUT
check "hung child: the child is gone" gone "$(cat $RIG_STATE/hung-child 2>/dev/null)"
check_reboot "hung child"
