# needs: update
# "update -tftp 127.0.0.1 all" of a package with an updater: the first
# process extracts it to /tmp/busybox, keeps the package through a hard link
# and runs "/tmp/busybox update -local /tmp/ all -w -loop", which writes the
# partitions in process and reports its success; the first process then ends
# with 0 and reboots, once.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/all.bin $P
rig_update -tftp 127.0.0.1 all
check_eq "exit status" 0 "$RIG_STATUS"
check_same "the updater extracted to /tmp/busybox" /bin/update /tmp/busybox
check_grep "parameter text" '^after encode, szUpdatePara: all  -w$' $RIG_LAST_OUT
check_grep "the child's command line" \
	"^Launch update cmd (chmod +x .*/tmp/busybox.*; .*/tmp/busybox.* .*update.* .*-local.* .*/tmp/.* .*all.* .*-w.* .*-loop.*)\$" $RIG_LAST_OUT
check_eq "the child wrote every part, from the package in /tmp/" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd5 $P 4 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd6 $P 5 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd10 $P 12 /tmp//Program.bin)
$(nandwrite_cmd -p /dev/mtd11 $P 13 /tmp//Program.bin)" "$(rig_calls nandwrite)"
check_row "kernel partition holds row 3" /dev/mtd4 $P 3
check_row "program partition holds row 4 (bad block skipped)" /dev/mtd5 $P 4
check_row "web plug-in partition holds row 5" /dev/mtd6 $P 5
check_row "slave kernel partition holds row 12" /dev/mtd10 $P 12
check_row "slave program partition holds row 13" /dev/mtd11 $P 13
check_eq "the child's success report, once" 1 "$(grep -c '^update all success!$' $RIG_LAST_OUT)"
check_grep "reboot announced" 'Update success. System reboot now...' $RIG_LAST_OUT
check_reboot "one reboot, by the first process"
check_update_record RIG7B01 RIG7B03
check_progress 100
check "package removed" test ! -e /tmp/Program.bin
check "hard link moved back and removed" test ! -e /tmp/lnAll.bin
check_grep "the hard link was made" 'create hard link /tmp//lnAll.bin success' /var/log/update.log
