# needs: update
# Writes that cannot be carried out are refused before anything is erased:
# a write tool that is missing or cannot be executed, a slave kernel longer
# than the good blocks of its partition (the kernel of its pass is not written
# either: every write of a pass is checked before the first), a requested
# component that the package lacks (nothing of the pass written; a slave
# part requested by its own word too; and then no pass of the run is written:
# every pass is checked before the first), a row count whose table the package
# file does not hold. Each run fails
# with -1 and reboots; the partition it would have erased keeps its page of
# zeros.
rig_need_update
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
# NAME PACKAGE WORDS PREPARE DEVICE WRITTEN MESSAGE
while read name pkg words prep dev written msg; do
	rig_clear_records
	rm -f /tmp/Program.bin
	cp $RIG_FILES/$pkg /srv/tftp/Program.bin
	flash_write $dev 0 /tmp/page > /dev/null
	case $prep in
	rm) rm -f /usr/sbin/nandwrite ;;
	noexec) rm -f /usr/sbin/nandwrite; cp /rig/bin/rigbox /usr/sbin/nandwrite
		chmod 644 /usr/sbin/nandwrite ;;
	esac
	rig_update -tftp 127.0.0.1 $(echo $words | tr , ' ')
	ln -sfn /rig/bin/rigbox /usr/sbin/nandwrite
	check_eq "$name: exit status -1" 255 "$RIG_STATUS"
	check_grep "$name: refusal, a line of its own" "^$msg\$" $RIG_LAST_OUT
	check_eq "$name: $dev not erased" "$Z" "$(flash_hex $dev 0 16)"
	check_nogrep "$name: no erase of $dev" "flash_eraseall $dev\$" $RIG_LAST_OUT
	check_eq "$name: written before" "$written" \
		"$(rig_calls nandwrite | awk '{ printf "%s%s", s, $3; s = "," } END { if (!s) print "-" }')"
	check_grep "$name: failure announced" "Update failed. System reboot soon..." $RIG_LAST_OUT
	check_reboot "$name"
done <<LIST
nandwrite-missing kernel.bin uImage rm /dev/mtd4 - Flash write refused: /usr/sbin/nandwrite cannot be executed (error No such file or directory)
nandwrite-not-executable kernel.bin uImage noexec /dev/mtd4 - Flash write refused: /usr/sbin/nandwrite cannot be executed (error Permission denied)
slave-kernel-beyond-good-blocks bigslave.bin uImage - /dev/mtd10 - Flash write refused: sub-image of 0x2ff000 bytes does not fit in the 0x2e0000 good bytes of /dev/mtd10 (1 bad blocks)
slave-kernel-requested-missing noslave.bin slavekernel - /dev/mtd10 - Flash write refused: the package carries no sub-image for /dev/mtd10 (row 12)
kernel-then-slave-kernel-missing noslave.bin uImage,slavekernel - /dev/mtd4 - Flash write refused: the package carries no sub-image for /dev/mtd10 (row 12)
program-missing-from-all noprogram.bin all - /dev/mtd4 - Flash write refused: the package carries no sub-image for /dev/mtd5 (row 4)
impossible-row-count count.bin uImage - /dev/mtd4 - package /tmp/Program.bin is corrupt: a table of 2147483647 sub images ends at byte 309237647220, the file holds [0-9]* bytes
LIST
# (as a log line that may follow a message without a line end)
check_grep "the refusal logged" \
	'\[update_flash\.cpp [0-9]*\]Flash write refused: /usr/sbin/nandwrite cannot be executed' \
	/var/log/update.log
