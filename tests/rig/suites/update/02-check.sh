# needs: update
# "update -tftp 127.0.0.1 -check" verifies a package without writing and
# never reboots; a good package stays in /tmp, a failure gives its code as
# the exit status and removes the temporary files. -force skips only the
# version comparison: a wrong CRC still fails.
rig_need_update
for case in "good.bin 0" "badcrc.bin 252" "otherboard.bin 253" "notnewer.bin 254" \
	"badcrc.bin 252 -force" "notnewer.bin 0 -force"; do
	set -- $case
	rig_clear_records
	rm -f /tmp/Program.bin
	cp $RIG_FILES/$1 /srv/tftp/Program.bin
	rig_update -tftp 127.0.0.1 -check $3
	set -- "$1${3:+ $3}" $2
	check_eq "$1: exit status" $2 "$RIG_STATUS"
	check_eq "$1: nothing written" "" "$(rig_calls nandwrite)"
	check_eq "$1: no reboot" "" "$(rig_signals)$(rig_rmc)"
	if [ $2 = 0 ]; then
		check_same "$1: package kept" /srv/tftp/Program.bin /tmp/Program.bin
	else
		check "$1: package removed" test ! -e /tmp/Program.bin
		check "$1: progress file removed" test ! -e /tmp/update_rate.log
		check_grep "$1: failure reported" "load or update failed!err:$(($2 - 256))\$" $RIG_LAST_OUT
	fi
done
check_grep "the CRC failure is reported" '^update check crc failed.$' $RIG_OUT/update.2.out
check_grep "tftp stops the main application all the same" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
