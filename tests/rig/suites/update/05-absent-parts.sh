# needs: update
# Slave parts that the package does not carry (rows beyond its count, or of
# length 0) are skipped with a line: nothing of the slave chip is erased and
# the update ends with 0. An old /tmp/busybox that cannot be executed is
# replaced by the program's copy before the applets run.
rig_need_update
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
# NAME PACKAGE WORDS PREPARE WRITTEN(dev:row,...) SKIPPED(slave part:row,...)
while read name pkg words prep written skipped; do
	rig_clear_records
	rm -f /tmp/Program.bin /tmp/busybox
	cp $RIG_FILES/$pkg /srv/tftp/Program.bin
	for d in /dev/mtd10 /dev/mtd11; do flash_write $d 0 /tmp/page > /dev/null; done
	if [ $prep = busybox ]; then
		printf 'not a program\n' > /tmp/busybox
		chmod 644 /tmp/busybox
	fi
	rig_update -tftp 127.0.0.1 $words -wait
	check_eq "$name: exit status" 0 "$RIG_STATUS"
	want=""
	for w in $(echo $written | tr , ' '); do
		want="$want$(nandwrite_cmd -p ${w%:*} /srv/tftp/Program.bin ${w#*:} /tmp/Program.bin)
"
		check_row "$name: ${w%:*} holds row ${w#*:}" ${w%:*} /srv/tftp/Program.bin ${w#*:}
	done
	check_eq "$name: the writes" "$want" "$(rig_calls nandwrite)
"
	for s in $(echo $skipped | tr , ' '); do
		check_grep "$name: $s skipped" "^the package carries no $(echo ${s%:*} | tr _ ' ') (row ${s#*:}), skipped$" $RIG_LAST_OUT
	done
	check_eq "$name: slave kernel not erased" "$Z" "$(flash_hex /dev/mtd10 0 16)"
	check_eq "$name: slave program not erased" "$Z" "$(flash_hex /dev/mtd11 0 16)"
	check "$name: /tmp/busybox executable" test -x /tmp/busybox
	[ $prep = busybox ] && check_same "$name: /tmp/busybox a copy of the program" $UPDATE /tmp/busybox
	check_no_reboot "$name"
done <<LIST
kernel-only kernelonly.bin uImage - /dev/mtd4:3 slave_uImage:12
all-without-slave-rows master.bin all - /dev/mtd4:3,/dev/mtd5:4,/dev/mtd6:5 slave_uImage:12,slave_program:13
empty-slave-kernel-row emptyrow.bin uImage - /dev/mtd4:3 slave_uImage:12
old-busybox-not-executable kernelonly.bin uImage busybox /dev/mtd4:3 slave_uImage:12
LIST
