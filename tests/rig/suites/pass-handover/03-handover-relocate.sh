# needs: update
# A local package on a file system held on disk (the 9p share) is copied to
# /tmp/Program.bin first and the child gets "/tmp"; one in memory elsewhere
# is used where it lies, its link made beside it; the link, a second name of
# the package that the child leaves in place, is removed afterwards. A link
# planted at /tmp/Program.bin is not written through by the copy.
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

# What stands at /tmp/Program.bin before the copy: a link to a persistent
# file is removed, never written through, and the relocation goes on; a
# directory refuses it before anything is handed over.
ver=$(md5sum < /program/.version | cut -c1-32)
for plant in link dir; do
	rm -rf $RIG_STATE/pass-child.* /tmp/Program.bin
	if [ $plant = link ]; then
		ln -s /program/.version /tmp/Program.bin
	else
		mkdir /tmp/Program.bin
	fi
	rig_update -local $D uImage -wait
	check_eq "$plant: version file untouched" "$ver" "$(md5sum < /program/.version | cut -c1-32)"
	if [ $plant = link ]; then
		check_eq "$plant: exit status" 0 "$RIG_STATUS"
		check_eq "$plant: child" "args: update -local /tmp uImage -w -loop
package: $sum
link: lnuImage.bin" "$(cat $RIG_STATE/pass-child.1)"
	else
		check "$plant: refused" test "$RIG_STATUS" -ne 0
		check_grep "$plant: its reason" "^remove /tmp/Program.bin failed, error: Is a directory$" $RIG_LAST_OUT
		check "$plant: nothing handed over" test ! -e $RIG_STATE/pass-child.1
	fi
done
rm -rf /tmp/Program.bin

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
