# needs: update
# "update -tftp 127.0.0.1 all" on the simulated recorder, its output shown on
# the console, then the reboot record, the device tools' calls and what each
# partition holds compared with the package.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/Program.bin $P
# the progress file as it changes, sampled five times a second
(
	last=""
	while :; do
		v=$(cat /tmp/update_rate.log 2>/dev/null)
		[ -n "$v" ] && [ "$v" != "$last" ] && { echo "$v" >> $RIG_OUT/progress; last=$v; }
		sleep 0.2
	done
) &
sampler=$!
echo "=== /bin/update -tftp 127.0.0.1 all" > /dev/console
{ "$UPDATE" -tftp 127.0.0.1 all < /dev/null; echo $? > $RIG_OUT/update.status; } 2>&1 |
	tee $RIG_OUT/update.out > /dev/console
kill $sampler
rig_wait_signals 3 TERM 5
{
	echo
	echo "=== exit status $(cat $RIG_OUT/update.status)"
	echo "=== progress seen in /tmp/update_rate.log: $(cat $RIG_OUT/progress 2>/dev/null | xargs)"
	echo "=== reboot record (signals to process 1, then /proc/rmc/test)"
	cat $RIG_STATE/signals
	echo "rmc: $(rig_rmc)"
	echo "=== device tools called"
	cat $RIG_STATE/calls.log
	echo "=== update record"
	cat /var/runtime/log/update_record.log
	echo "=== partitions"
	printf '%-14s %-11s %-4s %9s %9s  %s\n' partition device row offset length contents
	for p in uboot:1:0 config:3:2 kernel:4:3 program:5:4 ActiveX:6:5 \
		kernel_slave:10:12 program_slave:11:13; do
		name=${p%%:*} dev=/dev/mtd$(echo $p | cut -d: -f2) row=${p##*:}
		set -- $(pkg_row $P $row)
		len=${1:-0} off=${2:-0}
		if [ "$len" = 0 ]; then
			what="not in the package; $(flash_hex $dev 0 4 | sed 's/^ffffffff$/erased/')"
		else
			file_range $P $off $len > /tmp/want
			flash_read_good $dev $len > /tmp/got
			if cmp -s /tmp/want /tmp/got; then what="same as package row $row"; else what="DIFFERS from row $row"; fi
		fi
		printf '%-14s %-11s %-4s %9s %9s  %s\n' $name $dev $row $off $len "$what"
	done
} | tee $RIG_OUT/table > /dev/console
check_eq "exit status" 0 "$(cat $RIG_OUT/update.status)"
for part in kernel program ActiveX kernel_slave program_slave; do
	check_grep "$part holds the package's row" "^$part .*same as package" $RIG_OUT/table
done
check_grep "boot loader left alone" '^uboot .*erased' $RIG_OUT/table
check_eq "progress ends at 100" 100 "$(tail -n 1 $RIG_OUT/progress)"
check_eq "rebooted" 3 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
check_eq "then r to /proc/rmc/test" r "$(rig_rmc)"
