# The nandwrite stand-ins write page by page from the start of the device,
# skip bad blocks and pad the last page; each call is recorded.
B=131072
dd if=/dev/urandom of=/tmp/pkg bs=1024 count=400 2>/dev/null
OFF=4096 LEN=$((2 * B + 5000))	# two blocks and a part page of a third

rigbox mtd erasedev /dev/mtd4
check "nandwrite -p into kernel (bad block 1)" \
	/usr/sbin/nandwrite -p /dev/mtd4 -g $OFF -l $LEN -m /tmp/pkg
check_eq "call recorded" "nandwrite -p /dev/mtd4 -g $OFF -l $LEN -m /tmp/pkg" "$(rig_calls nandwrite)"
check_eq "exit recorded with the skipped block" "exit 0 skipped=0x20000" "$(rig_exits nandwrite)"
file_range /tmp/pkg $OFF $LEN > /tmp/want
{ flash_read /dev/mtd4 0 $B; flash_read /dev/mtd4 $((2 * B)) $((2 * B))
} | head -c $LEN > /tmp/got
check_same "data in blocks 0, 2 and 3" /tmp/want /tmp/got
check_eq "bad block 1 left alone" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 $B 16)"
end=$((LEN + B))
pe=$(( (end + 2047) / 2048 * 2048 ))
check_eq "last page padded with 0xff" "$(ff_hex $((pe - end)))" "$(flash_hex /dev/mtd4 $end $((pe - end)))"

rigbox mtd erasedev /dev/mtd5
check "nandwrite -o into program (bad block 0)" \
	/usr/sbin/nandwrite -o /dev/mtd5 -g 0 -l 3000 -m /tmp/pkg
check_eq "program data starts in block 1" "$(dd if=/tmp/pkg bs=3000 count=1 2>/dev/null | od -An -tx1 -v | tr -d ' \n')" \
	"$(flash_hex /dev/mtd5 $B 3000)"

rigbox mtd erasedev /dev/mtd1
check "nandwrite_mboot writes the boot-loader partition" \
	/usr/sbin/nandwrite_mboot -g 100 -l 2048 -m /tmp/pkg
check_eq "boot loader data" "$(file_range /tmp/pkg 100 2048 | od -An -tx1 -v | tr -d ' \n')" \
	"$(flash_hex /dev/mtd1 0 2048)"
check_eq "nandwrite_mboot call recorded" "nandwrite_mboot -g 100 -l 2048 -m /tmp/pkg" "$(rig_calls nandwrite_mboot)"

check_not "a range beyond the end of the file fails" \
	/usr/sbin/nandwrite -p /dev/mtd4 -g 409000 -l 2000 -m /tmp/pkg
dd if=/dev/zero of=/tmp/big bs=1024 count=700 2>/dev/null
check_eq "data larger than the partition (env, 4 blocks) fails" 1 \
	"$(/usr/sbin/nandwrite -p /dev/mtd2 -g 0 -l $((5 * B)) -m /tmp/big 2>/tmp/err; echo $?)"
check_grep "for want of space" "does not fit into /dev/mtd2" /tmp/err

# injected failures: the next two calls fail with status 3, the third runs
rig_fail_tool nandwrite 2 3
/usr/sbin/nandwrite -p /dev/mtd3 -g 0 -l 10 -m /tmp/pkg; s1=$?
/usr/sbin/nandwrite -p /dev/mtd3 -g 0 -l 10 -m /tmp/pkg; s2=$?
rigbox mtd erasedev /dev/mtd3
/usr/sbin/nandwrite -p /dev/mtd3 -g 0 -l 10 -m /tmp/pkg; s3=$?
check_eq "injected failures then success" "3 3 0" "$s1 $s2 $s3"
