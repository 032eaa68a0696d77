# needs: update
# The boot environment's checksum is rewritten only by the process that
# writes the boot loader, after the package CRC matched, just before that
# write: never in a check-only run, never for a wrong CRC, forced or not, in
# process or before a hand-over (252, nothing written). Written in process by
# the first process (no updater in the package, no question): both copies get
# the CRC over 512 KiB, then the boot loader is written. A boot-loader write
# that its writer would refuse (its tool missing) leaves the environment too.
rig_need_update
. $RIG_FILES/env.inc
env_installed
while IFS='|' read desc pkg args status env prep; do
	rig_clear_records
	rm -f /tmp/Program.bin /tmp/busybox
	cp $RIG_FILES/$pkg /srv/tftp/Program.bin
	env_lay "$desc"
	mtd1_before=$(flash_hex /dev/mtd1 0 16)
	[ "$prep" = no-mboot ] && rm -f /usr/sbin/nandwrite_mboot
	rig_update -tftp 127.0.0.1 u-boot $args
	ln -sfn /rig/bin/rigbox /usr/sbin/nandwrite_mboot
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
	if [ "$prep" = no-mboot ]; then
		check_grep "$desc: refusal" \
			'^Flash write refused: /usr/sbin/nandwrite_mboot cannot be executed (error [^)]*)$' \
			$RIG_LAST_OUT
		check_log "$desc: the boot loader's failure logged" 'update uboot failed\.'
		check_eq "$desc: boot loader partition not erased" "$(flash_hex /dev/mtd1 0 16)" \
			"$mtd1_before"
	fi
done <<'TABLE'
check-only|inproc.bin|-check|0|kept
check-only, wrong CRC|inproc-badcrc.bin|-check|252|kept
wrong CRC, in process|inproc-badcrc.bin|-wait|252|kept
forced wrong CRC, in process|inproc-badcrc.bin|-force -wait|252|kept
forced wrong CRC, before a hand-over|handover-badcrc.bin|-force -wait|252|kept
in process, boot-loader writer missing|inproc.bin|-wait|255|kept|no-mboot
in process|inproc.bin|-wait|0|rewritten
TABLE
