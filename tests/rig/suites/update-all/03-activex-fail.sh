# needs: update
# A web plug-in write that fails all ten tries does not stop its pass (in
# "all" the slave kernel and program are written after it), but the pass and
# the run fail with -1: no success line, no update record, the failure
# announced and a reboot despite -wait; alone, with the other members of
# "all", and handed over (the child's -1 is the first process's result, and
# both reboot).
rig_need_update
R=/var/runtime/log/update_record.log
while IFS='|' read desc pkg words rmc; do
	rig_clear_records
	rm -f /tmp/busybox
	mkdir -p ${R%/*}
	echo "earlier record" > $R
	P=/srv/tftp/Program.bin
	cp $RIG_FILES/$pkg $P
	rig_fail_tool nandwrite@mtd6 10
	rig_update -tftp 127.0.0.1 $words -wait
	check_eq "$desc: exit status" 255 "$RIG_STATUS"
	check_eq "$desc: ten tries of the web plug-in, all failed" "10 10" \
		"$(grep -c ' /dev/mtd6 ' $RIG_STATE/calls/nandwrite) $(paste -d'|' $RIG_STATE/calls/nandwrite \
			$RIG_STATE/calls/nandwrite.exit | grep -c ' /dev/mtd6 .*|exit 1 injected$')"
	check_grep "$desc: the pass fails with -1" 'update failed! please try again!, ulRet=-1$' $RIG_LAST_OUT
	check_nogrep "$desc: no success line" 'success!$' $RIG_LAST_OUT
	check_grep "$desc: failure announced" 'Update failed. System reboot soon...' $RIG_LAST_OUT
	check_eq "$desc: update record unchanged" "earlier record" "$(cat $R)"
	rig_wait_signals $((3 * ${#rmc})) TERM 5
	check_eq "$desc: rebooted by each process that failed" "$((3 * ${#rmc})) $rmc" \
		"$(grep -c ' sigTERM ' $RIG_STATE/signals) $(rig_rmc)"
	if [ "$words" = all ]; then
		check_row "$desc: kernel partition holds row 3" /dev/mtd4 $P 3
		check_row "$desc: slave program partition holds row 13, written after" /dev/mtd11 $P 13
	fi
done <<'TABLE'
alone|activex.bin|activex|r
with the other members of all|activex-all.bin|all|r
handed over|activex-handover.bin|activex|rr
TABLE
