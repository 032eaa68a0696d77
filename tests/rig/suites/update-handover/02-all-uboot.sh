# needs: update
# "update -tftp 127.0.0.1 all u-boot -wait" by hand-over: two passes, two
# children, "All.bin" first, then "Uboot.bin"; the first child's removal of
# /tmp/Program.bin is undone by the hard link, so the second child finds the
# package; only the second child asks for confirmation.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/all-uboot.bin $P
rig_update_answer 'y\r' -tftp 127.0.0.1 all u-boot -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "two hand-overs, all first" "all  -w
uboot  -w" "$(sed -n 's/^after encode, szUpdatePara: //p' $RIG_LAST_OUT)"
check_eq "asked once" 1 "$(grep -c 'please confirm (y/n):' $RIG_LAST_OUT)"
check_eq "the first child's writes, then the second's slave boot loader" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd5 $P 4 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd6 $P 5 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd10 $P 12 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd11 $P 13 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd9 $P 11 /tmp//Program.bin)" "$(rig_calls nandwrite)"
set -- $(pkg_row $P 0)
check_eq "the second child's boot loader" \
	"nandwrite_mboot -g $2 -l $1 -m /tmp//Program.bin" "$(rig_calls nandwrite_mboot)"
check_row "boot loader partition holds row 0" /dev/mtd1 $P 0
check_row "program partition holds row 4 (bad block skipped)" /dev/mtd5 $P 4
check_row "slave boot loader partition holds row 11" /dev/mtd9 $P 11
check_eq "each child reports its pass" "update all success!
update uboot success!" "$(grep 'success!$' $RIG_LAST_OUT)"
check_update_record RIG7B01 RIG7B04
check "package removed" test ! -e /tmp/Program.bin
check "links moved back" test ! -e /tmp/lnAll.bin -a ! -e /tmp/lnUboot.bin
check_no_reboot
