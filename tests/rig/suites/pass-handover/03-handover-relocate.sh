# needs: update
# A local package on a file system held on disk (the 9p share) is copied to
# /tmp/Program.bin first and the child gets "/tmp"; one in memory elsewhere
# is used where it lies, its link made beside it; the link, a second name of
# the package that the child leaves in place, is removed afterwards.
rig_need_update
. $RIG_FILES/pass.inc
D=/rig/in/files/relo
sum=$(md5sum < $D/Program.bin | cut -c1-32)
rig_update -local $D uImage -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "file system reported" "^update file $D/Program.bin in fs 0x[0-9a-f]* (neither 0x1021994 nor 0x858458f6)\.$" $RIG_LAST_OUT
check_grep "relocation" "^update relocate $D/Program.bin -> /tmp/Program.bin$" $RIG_LAST_OUT
check_eq "child" "args: update -local /tmp uImage -w -loop
package: $sum
link: lnuImage.bin" "$(cat $RIG_STATE/pass-child.1)"
check_eq "the package itself untouched" "$sum" "$(md5sum < $D/Program.bin | cut -c1-32)"
check "no link beside it" test ! -e $D/lnuImage.bin
check_eq "no link in /tmp" "" "$(ls /tmp | grep '^ln')"

rm -f $RIG_STATE/pass-child.*
mkdir -p /srv/mem
mount -t tmpfs mem /srv/mem
cp $D/Program.bin /srv/mem/Program.bin
rig_update -local /srv/mem uImage -wait
check_eq "exit status in memory" 0 "$RIG_STATUS"
check_nogrep "no relocation" "update relocate" $RIG_LAST_OUT
check_nogrep "no file-system message" "update file " $RIG_LAST_OUT
check_eq "child in place" "args: update -local /srv/mem/ uImage -w -loop
package: $sum
link: lnuImage.bin" "$(cat $RIG_STATE/pass-child.1)"
check "package kept" test -e /srv/mem/Program.bin
check "its link removed" test ! -e /srv/mem/lnuImage.bin
umount /srv/mem
