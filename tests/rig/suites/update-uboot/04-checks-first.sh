# needs: update
# "all u-boot" in process makes two passes, "All.bin" (kernel, program, web
# plug-in, slave kernel and program) and "Uboot.bin" (boot loader, slave boot
# loader, with the boot environment's checksum rewritten over 512 KiB just
# before the boot loader). The checks of both passes and of the rewrite come
# before the first write: with the backup copy /dev/mtd7 missing, or with a
# bad block in its range, nothing is erased or written (every partition keeps
# the page laid on it, both copies keep what they held), the run fails with
# -1 and reboots. With both copies in order everything is written.
rig_need_update
. $RIG_FILES/env.inc
env_installed
PARTS="/dev/mtd1 /dev/mtd4 /dev/mtd5 /dev/mtd6 /dev/mtd9 /dev/mtd10 /dev/mtd11"
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
# NAME PREPARE STATUS MESSAGE
while read name prep status msg; do
	rig_clear_records
	rm -f /tmp/Program.bin /tmp/busybox /tmp/mtd2.* /tmp/mtd7.*
	cp $RIG_FILES/all-uboot.bin /srv/tftp/Program.bin
	env_lay "$name"
	for d in $PARTS; do
		flash_erase $d 0 0x20000 > /dev/null
		flash_write $d 0 /tmp/page > /dev/null
	done
	# both copies as the run finds them (marking a block bad erases it)
	flash_read /dev/mtd2 0 524288 > /tmp/mtd2.before
	flash_read /dev/mtd7 0 524288 > /tmp/mtd7.before
	case $prep in
	no-backup) mv /dev/mtd7 /dev/mtd7.away ;;
	bad-backup) rigbox mtd markbad /dev/mtd7 0x20000
		check_eq "$name: block 1 of backenv bad" bad "$(rigbox mtd isbad /dev/mtd7 0x20000)"
		flash_read /dev/mtd7 0 524288 > /tmp/mtd7.before ;;
	esac
	rig_update -tftp 127.0.0.1 all u-boot -wait
	[ -e /dev/mtd7.away ] && mv /dev/mtd7.away /dev/mtd7
	check_eq "$name: exit status" $status "$RIG_STATUS"
	if [ $status = 0 ]; then
		env_check "$name" rewritten
		check_eq "$name: the checksum, then the boot loader" \
			"Image need to update env
success to update envcrc bakenvcrc. 
loading u-boot.bin...." \
			"$(env_order $RIG_LAST_OUT)"
		for w in /dev/mtd4:3 /dev/mtd5:4 /dev/mtd6:5 /dev/mtd1:0 /dev/mtd9:11 /dev/mtd10:12 \
			/dev/mtd11:13; do
			check_row "$name: ${w%:*} holds row ${w#*:}" ${w%:*} $RIG_FILES/all-uboot.bin ${w#*:}
		done
		check_no_reboot "$name"
		continue
	fi
	check_grep "$name: refusal" "$msg" $RIG_LAST_OUT
	check_grep "$name: the boot loader's pass fails" '^update Uboot.bin failed! ulRet=-1$' \
		$RIG_LAST_OUT
	check_eq "$name: nothing written" "" "$(rig_calls nandwrite)$(rig_calls nandwrite_mboot)"
	check_nogrep "$name: nothing erased" 'flash_eraseall' $RIG_LAST_OUT
	for d in $PARTS; do
		check_eq "$name: $d keeps its page" "$Z" "$(flash_hex $d 0 16)"
	done
	for d in mtd2 mtd7; do
		flash_read /dev/$d 0 524288 > /tmp/$d.after
		check_same "$name: $d as before" /tmp/$d.before /tmp/$d.after
	done
	check_grep "$name: failure announced" "Update failed. System reboot soon..." $RIG_LAST_OUT
	check_reboot "$name"
done <<'TABLE'
both-copies - 0 -
backup-missing no-backup 255 ^Failed to open /dev/mtd7$
backup-bad-block bad-backup 255 ^Bad block at 0x20000 in /dev/mtd7, environment not rewritten$
TABLE
