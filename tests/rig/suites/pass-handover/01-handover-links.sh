# needs: update
# Two handed-over passes ("uImage program"): each child finds the package
# and its own link, removes /tmp/Program.bin as a real child does, and the
# link puts the package back for the next pass. A file that already bears
# the link's name is neither replaced nor moved.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/script.bin /srv/tftp/Program.bin
sum=$(md5sum < /srv/tftp/Program.bin | cut -c1-32)
rig_update -tftp 127.0.0.1 uImage program -wait
check_eq "exit status" 0 "$RIG_STATUS"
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
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status with an old link file" 0 "$RIG_STATUS"
check_eq "the old file is kept" "older file" "$(cat /tmp/lnuImage.bin)"
check "nothing moved onto the package" test ! -e /tmp/Program.bin
check_grep "the child ran" "^args: update -local /tmp/ uImage -w -loop$" $RIG_STATE/pass-child.1
