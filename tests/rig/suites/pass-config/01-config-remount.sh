# needs: update
# A configuration pass in process remounts "/var/runtime" read-only as the
# kernel command line says (yaffs2, jffs2, squashfs without UBI: jffs2) or
# says "remount nothing", then erases the partition (or, with no file-system
# word or a UBI runtime, empties /var/runtime instead).
rig_need_update
. $RIG_FILES/pass.inc
PASS_TRACE_SET=execve
mkdir -p /srv/pkg
cp $RIG_FILES/config.bin /srv/pkg/Program.bin
head -c 2048 /dev/zero | tr '\0' 'Z' > /tmp/pass-page

# set_cmdline TEXT: what the probes read from /proc/cmdline
set_cmdline() {
	umount /proc/cmdline 2>/dev/null
	printf '%s\n' "$1" > /tmp/pass-cmdline
	mount -o bind /tmp/pass-cmdline /proc/cmdline
}

for v in none yaffs2 jffs2 squashfs squashfs-ubi; do
	case $v in
	none) set_cmdline "console=ttyS0 root=/dev/mtdblock5 rw" ;;
	squashfs-ubi) set_cmdline "console=ttyS0 rootfstype=squashfs"
		mount -t tmpfs ubi1_0 /var/runtime ;;
	*) set_cmdline "console=ttyS0 rootfstype=$v" ;;
	esac
	echo kept > /var/runtime/marker
	flash_erase /dev/mtd3 0 131072
	flash_write /dev/mtd3 0 /tmp/pass-page
	pass_traced_update -local /srv/pkg config -wait
	check_eq "$v: exit status" 0 "$RIG_STATUS"
	check_grep "$v: announced" "^remount config mtd as read-only$" $RIG_LAST_OUT
	check_grep "$v: then loaded" "^loading config....$" $RIG_LAST_OUT
	case $v in
	none|squashfs-ubi) want="" ;;
	yaffs2) want="mount -o remount,ro -t yaffs2 /dev/mtdblock3 /var/runtime" ;;
	*) want="mount -o remount,ro -t jffs2 /dev/mtdblock3 /var/runtime" ;;
	esac
	check_eq "$v: remount command" "$want" \
		"$(sed -n 's/^.*execve("\/bin\/sh", \["sh", "-c", "\(mount [^"]*\)"\].*$/\1/p' $PASS_TRACE)"
	if [ -z "$want" ]; then
		check_grep "$v: remount nothing" "^remount nothing$" $RIG_LAST_OUT
		check_eq "$v: partition not erased" 5a5a5a5a "$(flash_hex /dev/mtd3 0 4)"
		check "$v: /var/runtime emptied" test ! -e /var/runtime/marker
	else
		check_nogrep "$v: no remount nothing" "remount nothing" $RIG_LAST_OUT
		check_eq "$v: partition erased" ffffffff "$(flash_hex /dev/mtd3 0 4)"
		check "$v: /var/runtime kept" test -e /var/runtime/marker
	fi
	[ $v = squashfs-ubi ] && umount /var/runtime
done
umount /proc/cmdline
