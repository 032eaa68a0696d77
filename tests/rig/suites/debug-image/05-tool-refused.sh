# needs: update
# "update -debug -local DIR uImage" with /usr/sbin/nandwrite missing or not
# executable: refused before the erase, the kernel partition keeps its old
# page, and the failure road reboots through its shell command.
rig_need_update
ln -sf /rig/bin/rigbox /tmp/reboot
mkdir -p /var/img
dd if=/dev/urandom of=/var/img/uImage bs=1000 count=100 2>/dev/null
head -c 2048 /dev/zero > /tmp/page
# NAME PREPARE ERROR
while read name prep err; do
	rig_clear_records
	flash_write /dev/mtd4 0 /tmp/page > /dev/null
	rm -f /usr/sbin/nandwrite
	if [ $prep = noexec ]; then
		cp /rig/bin/rigbox /usr/sbin/nandwrite
		chmod 644 /usr/sbin/nandwrite
	fi
	rig_update -debug -local /var/img uImage
	ln -sfn /rig/bin/rigbox /usr/sbin/nandwrite
	check_eq "$name: exit status" 255 "$RIG_STATUS"
	check_grep "$name: refusal" "^Flash write refused: /usr/sbin/nandwrite cannot be executed (error $err)$" "$RIG_LAST_OUT"
	check_nogrep "$name: no erase" "flash_eraseall" "$RIG_LAST_OUT"
	check_eq "$name: partition untouched" "$(printf '%032d' 0)" "$(flash_hex /dev/mtd4 0 16)"
	check_grep "$name: failure announced" '^load or update failed!$' "$RIG_LAST_OUT"
	check "$name: /tmp/reboot run" test -n "$(rig_calls reboot)"
done <<LIST
missing rm No such file or directory
not-executable noexec Permission denied
LIST
