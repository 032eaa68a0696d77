# needs: update
# Two handed-over passes ("uImage program"): each child finds the package
# and its own link, removes /tmp/Program.bin as a real child does, and the
# link puts the package back for the next pass (strace shows the move). A
# file that already bears the link's name is neither replaced nor moved.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/script-two.bin /srv/tftp/Program.bin
sum=$(md5sum < /srv/tftp/Program.bin | cut -c1-32)
PASS_TRACE_SET=link,rename
pass_traced_update -tftp 127.0.0.1 uImage program -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_has "first link moved back" 'rename("/tmp//lnuImage.bin", "/tmp//Program.bin") = 0' $PASS_TRACE
check_eq "two children" 2 "$(cat $RIG_STATE/pass-child.n)"
check_eq "first child" "args: update -local /tmp/ uImage -w -loop
package: $sum
link: lnuImage.bin" "$(cat $RIG_STATE/pass-child.1)"
check_eq "second child: the package back, the first link gone" "args: update -local /tmp/ program -w -loop
package: $sum
link: lnProgram.bin" "$(cat $RIG_STATE/pass-child.2)"
check_eq "no link left" "" "$(ls /tmp | grep '^ln')"
check_eq "nothing written by the parent" "" "$(rig_calls nandwrite)"
check_eq "no reboot with -wait" "" "$(rig_signals)"

# A file of the link's name exists: no link, nothing moved back.
rm -f $RIG_STATE/pass-child.*
echo "older file" > /tmp/lnuImage.bin
ino=$(stat -c %i /tmp/lnuImage.bin)
pass_traced_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status with an old link file" 0 "$RIG_STATUS"
check_eq "the old file is kept" "older file $ino" "$(cat /tmp/lnuImage.bin) $(stat -c %i /tmp/lnuImage.bin)"
# The child removes the package and the run's end removes it again: only
# the trace shows whether anything was linked or moved onto it.
check_eq "nothing linked or moved onto the package" 0 \
	"$(grep -c -e 'Program\.bin' -e 'lnuImage\.bin' $PASS_TRACE 2>&1)"
check_grep "the child ran" "^args: update -local /tmp/ uImage -w -loop$" $RIG_STATE/pass-child.1

# With that old file in place for the first of two passes, the first child
# removes the package and nothing puts it back: the second pass finds it
# missing and says so, with the status of a package that cannot be opened
# (-1), not a CRC failure (252); the run fails and reboots.
rig_clear_records
rm -f $RIG_STATE/pass-child.*
echo "older file" > /tmp/lnuImage.bin
cp $RIG_FILES/script-two.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage program -wait
rm -f /tmp/lnuImage.bin
check_eq "package gone: exit status" 255 "$RIG_STATUS"
check_eq "package gone: one child" 1 "$(cat $RIG_STATE/pass-child.n)"
check_grep "package gone: reported missing" "^cannot open /tmp/Program.bin (error No such file or directory)$" $RIG_LAST_OUT
check_nogrep "package gone: no CRC failure" "crc failed" $RIG_LAST_OUT
check_reboot "package gone"
