# needs: update
# A child that removes the parent's link as well: moving the link back fails.
# The failure goes twice to the log and once, as a line, to standard output;
# the pass's result stands.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/script.bin /srv/tftp/Program.bin
touch $RIG_STATE/pass-child.rmlink
rig_update -tftp 127.0.0.1 uImage -wait
rm -f $RIG_STATE/pass-child.rmlink
check_eq "exit status" 0 "$RIG_STATUS"
msg="failed to rename /tmp//lnuImage.bin to /tmp//Program.bin, error: No such file or directory"
check_eq "printed once, as a line of its own" 1 "$(grep -cxF "$msg" $RIG_LAST_OUT)"
# Both log lines lack a line end: counted as texts, not as lines.
check_eq "logged twice" 2 "$(awk -v m="$msg" '{ while ((i = index($0, m)) > 0) { n++; $0 = substr($0, i + length(m)) } } END { print n + 0 }' /var/log/update.log)"
check_grep "the run goes on" "^done!$" $RIG_LAST_OUT
