# UPDATE_WriteFlash on board record 7, for each kernel command line and
# device: the command lines recorded by the NAND stand-ins, the console
# marker before them, the result, and what the partition holds afterwards
# (the sub-image, cut out of the package here, and the old bytes erased).
. $RIG_FILES/flash-common.inc
flash_begin
B=131072
flash_package 64
head -c 2048 /dev/zero > $W/page

while read fs dev want; do
	case $fs in
	none) set_cmdline "console=ttyS0 root=/dev/mtdblock5 rw" ;;
	*) set_cmdline "console=ttyS0 root=/dev/mtdblock5 rootfstype=$fs rw" ;;
	esac
	rm -rf $RIG_STATE/calls
	mkdir -p /var/runtime
	echo keep > /var/runtime/keep
	# a page of zeros in block 3: gone once the partition is erased
	flash_write $dev $((3 * B)) $W/page > /dev/null
	t="$fs $dev"
	out=$W/out
	"$DRV" write 7 $dev $PKG 2 4096 100000 0 > $out 2>&1 < /dev/null
	cp $out "$RIG_OUT/out.$fs.$(basename $dev)"
	check_grep "$t: result 0" "^result=0$" $out
	check_grep "$t: begin line" "^Begin write flash, mtd:$dev$" $out
	case $want in
	rm)
		check_eq "$t: no tool run" "" "$(rig_calls nandwrite)$(rig_calls nandwrite_mboot)"
		check "$t: /var/runtime emptied" test ! -e /var/runtime/keep
		check_grep "$t: removal reported" "rm -rf /var/runtime/\*\." $out
		check_nogrep "$t: no erase" "flash_eraseall" $out
		check_nogrep "$t: no Write flash over." "Write flash over." $out
		check_eq "$t: partition not erased" "$(printf '%032d' 0)" "$(flash_hex $dev $((3 * B)) 16)"
		continue ;;
	esac
	check "$t: /var/runtime kept" test -e /var/runtime/keep
	check_grep "$t: erase command" "^/tmp/busybox flash_eraseall $dev$" $out
	check_eq "$t: partition erased" "$(ff_hex 16)" "$(flash_hex $dev $((3 * B)) 16)"
	check_grep "$t: Write flash over." "Write flash over." $out
	case $want in
	erase)
		check_eq "$t: no write tool" "" "$(rig_calls nandwrite)$(rig_calls nandwrite_mboot)"
		continue ;;
	mboot)
		cmd="/usr/sbin/nandwrite_mboot -g 4096 -l 100000 -m $PKG"
		check_eq "$t: recorded" "nandwrite_mboot -g 4096 -l 100000 -m $PKG" "$(rig_calls nandwrite_mboot)"
		check_eq "$t: no nandwrite" "" "$(rig_calls nandwrite)"
		marker=MTD_BOOTLOAD ;;
	*)
		cmd="/usr/sbin/nandwrite $want $dev -g 4096 -l 100000 -m $PKG"
		check_eq "$t: recorded" "nandwrite $want $dev -g 4096 -l 100000 -m $PKG" "$(rig_calls nandwrite)"
		check_eq "$t: no nandwrite_mboot" "" "$(rig_calls nandwrite_mboot)"
		marker=""
		[ "$want" = -o ] && marker=MTD_PROGRAM ;;
	esac
	check_grep "$t: command line" "^$cmd$" $out
	if [ -n "$marker" ]; then
		check_eq "$t: $marker right before the command" "$cmd" "$(grep -x -A1 $marker $out | tail -n1)"
	else
		check_nogrep "$t: no marker" "^MTD_" $out
	fi
	flash_read $dev 0 100000 > $W/got
	check_same "$t: partition holds the sub-image" $W/sub $W/got
done <<LIST
none /dev/mtd1 mboot
none /dev/mtd3 rm
none /dev/mtd4 -p
none /dev/mtd5 -p
none /dev/mtd6 -p
none /dev/mtd9 -p
yaffs2 /dev/mtd1 -p
yaffs2 /dev/mtd3 erase
yaffs2 /dev/mtd4 -p
yaffs2 /dev/mtd5 -o
yaffs2 /dev/mtd6 -o
yaffs2 /dev/mtd9 -p
jffs2 /dev/mtd1 -p
jffs2 /dev/mtd3 erase
jffs2 /dev/mtd4 -p
jffs2 /dev/mtd5 -p
jffs2 /dev/mtd6 -p
jffs2 /dev/mtd9 -p
squashfs /dev/mtd1 -p
squashfs /dev/mtd3 erase
squashfs /dev/mtd4 -p
squashfs /dev/mtd5 -p
squashfs /dev/mtd6 -p
squashfs /dev/mtd9 -p
LIST
umount /proc/cmdline
