# needs: update
# "update -tftp 127.0.0.1 all" on the simulated recorder, its output shown on
# the console, then what each partition holds compared with the package.
rig_need_update
cp $RIG_FILES/Program.bin /srv/tftp/Program.bin
echo "=== /bin/update -tftp 127.0.0.1 all"
{ "$UPDATE" -tftp 127.0.0.1 all < /dev/null; echo $? > $RIG_OUT/update.status; } 2>&1 |
	tee $RIG_OUT/update.out > /dev/console
echo "=== exit status $(cat $RIG_OUT/update.status)" > /dev/console
rig_wait_signals 3 TERM 5
{
	echo "=== reboot record"
	cat $RIG_STATE/signals
	echo "rmc: $(rig_rmc | tr '\n' ' ')"
	echo "=== device tools called"
	cat $RIG_STATE/calls.log
	echo "=== partitions"
	printf '%-9s %-11s %-4s %9s %9s  %s\n' partition device row offset length contents
	for p in uboot:1:0 config:3:2 kernel:4:3 program:5:4 ActiveX:6:5; do
		name=${p%%:*} dev=/dev/mtd$(echo $p | cut -d: -f2) row=${p##*:}
		set -- $(pkg_row /srv/tftp/Program.bin $row)
		len=${1:-0} off=${2:-0}
		if [ "$len" = 0 ]; then
			what="(not in the package) $(flash_hex $dev 0 4 | sed 's/ffffffff/erased/')"
		else
			file_range /srv/tftp/Program.bin $off $len > /tmp/want2
			flash_read_good $dev $len > /tmp/got
			if cmp -s /tmp/want2 /tmp/got; then what="same as package row $row"; else what="DIFFERS from row $row"; fi
		fi
		printf '%-9s %-11s %-4s %9s %9s  %s\n' $name $dev $row $off $len "$what"
	done
} | tee $RIG_OUT/table > /dev/console
check_grep "the kernel partition holds the package's kernel" '^kernel .*same as package' $RIG_OUT/table
check_grep "the program partition holds the package's program" '^program .*same as package' $RIG_OUT/table
check_eq "rebooted" 3 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
