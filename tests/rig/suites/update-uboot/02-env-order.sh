# needs: update
# The boot environment's checksum is rewritten only by the process that
# writes the boot loader, after the package CRC matched, just before that
# write: never in a check-only run, never for a wrong CRC, forced or not, in
# process or before a hand-over (252, nothing written). Written in process by
# the first process (no updater in the package, no question): both copies get
# the CRC over 512 KiB, then the boot loader is written.
rig_need_update
. $RIG_FILES/env.inc
env_installed
while IFS='|' read desc pkg args status env; do
	rig_clear_records
	rm -f /tmp/Program.bin /tmp/busybox
	cp $RIG_FILES/$pkg /srv/tftp/Program.bin
	env_lay "$desc"
	rig_update -tftp 127.0.0.1 u-boot $args
	check_eq "$desc: exit status" $status "$RIG_STATUS"
	env_check "$desc" $env
	if [ $env = kept ]; then
		check_eq "$desc: nothing written" "" "$(rig_calls nandwrite_mboot)$(rig_calls nandwrite)"
		check_nogrep "$desc: the boot environment not examined" 'envcrc' $RIG_LAST_OUT
	else
		check_eq "$desc: the checksum first, then the boot loader" \
			"Image need to update env
success to update envcrc bakenvcrc. 
loading u-boot.bin...." \
			"$(env_order $RIG_LAST_OUT)"
		check_row "$desc: boot loader partition holds row 0" /dev/mtd1 $RIG_FILES/$pkg 0
	fi
	if [ $status = 252 ]; then
		check_grep "$desc: CRC failure" 'update check crc failed.$' $RIG_LAST_OUT
	fi
done <<'TABLE'
check-only|inproc.bin|-check|0|kept
check-only, wrong CRC|inproc-badcrc.bin|-check|252|kept
wrong CRC, in process|inproc-badcrc.bin|-wait|252|kept
forced wrong CRC, in process|inproc-badcrc.bin|-force -wait|252|kept
forced wrong CRC, before a hand-over|handover-badcrc.bin|-force -wait|252|kept
in process|inproc.bin|-wait|0|rewritten
TABLE
