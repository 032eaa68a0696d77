# needs: update
# "update -tftp 127.0.0.1 all" of a package without an updater: the first
# process writes kernel, program and web plug-in, then the slave kernel and
# program, records the full update and reboots.  With yaffs2 named on the
# kernel command line the program and web plug-in go with "nandwrite -o",
# the others with "-p".
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/all.bin $P
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd1 0 /tmp/page > /dev/null
rig_update -tftp 127.0.0.1 all
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "the writes, in order" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 /tmp/Program.bin)
$(nandwrite_cmd -o /dev/mtd5 $P 4 /tmp/Program.bin)
$(nandwrite_cmd -o /dev/mtd6 $P 5 /tmp/Program.bin)
$(nandwrite_cmd -p /dev/mtd10 $P 12 /tmp/Program.bin)
$(nandwrite_cmd -p /dev/mtd11 $P 13 /tmp/Program.bin)" "$(rig_calls nandwrite)"
check_eq "every write succeeded" "0 0 0 0 0" "$(rig_exits nandwrite | cut -d' ' -f2 | xargs)"
check_row "kernel partition holds row 3 (bad block skipped)" /dev/mtd4 $P 3
check_row "program partition holds row 4 (bad block skipped)" /dev/mtd5 $P 4
check_row "web plug-in partition holds row 5" /dev/mtd6 $P 5
check_row "slave kernel partition holds row 12" /dev/mtd10 $P 12
check_row "slave program partition holds row 13" /dev/mtd11 $P 13
check_eq "boot loader keeps its page of zeros" "$Z" "$(flash_hex /dev/mtd1 0 16)"
check_eq "no boot-loader tools" "" "$(rig_calls nandwrite_mboot)$(rig_calls ubiupdatevol)"
check_eq "no customization" "" "$(rig_calls loadtools)$(rig_calls flash_tool)"
check_grep "program partition marked" '^MTD_PROGRAM$' $RIG_LAST_OUT
check_nogrep "the first process holds the update bit: no success line" 'update all success!' $RIG_LAST_OUT
check_grep "reboot announced" 'Update success. System reboot now...' $RIG_LAST_OUT
check_update_record RIG7B01 RIG7B02
check_reboot
check_progress 100
check "package removed" test ! -e /tmp/Program.bin
check_grep "main application stopped" '^core [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_log "end logged" 'done!$'
