# needs: update
# "update -tftp 127.0.0.1 -check" verifies a package without writing and
# never reboots; a failure gives its code as the exit status and removes the
# temporary files.
rig_need_update
for case in "good.bin 0" "badcrc.bin 252" "otherboard.bin 253" "notnewer.bin 254"; do
	set -- $case
	rm -f $RIG_STATE/signals /tmp/Program.bin
	cp $RIG_FILES/$1 /srv/tftp/Program.bin
	rig_update -tftp 127.0.0.1 -check
	check_eq "$1: exit status" $2 "$RIG_STATUS"
	check_eq "$1: nothing written" "" "$(rig_calls nandwrite)"
	check "$1: no reboot" test ! -s $RIG_STATE/signals
	[ $2 != 0 ] && check "$1: package removed" test ! -e /tmp/Program.bin
done
check_grep "the CRC failure is reported" 'load or update failed!err:-4' $RIG_OUT/update.2.out
