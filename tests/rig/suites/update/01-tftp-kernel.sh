# needs: update
# "update -tftp 127.0.0.1 uImage": the package comes by TFTP, the main
# application is stopped, the kernel and the slave chip's kernel are written
# through the NAND tools, the package is removed and the recorder reboots; a
# partial update leaves the update record alone.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/kernel.bin $P
echo "kept" > /var/runtime/log/update_record.log
Z=$(printf '%032d' 0)
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd5 0 /tmp/page > /dev/null
rig_update -tftp 127.0.0.1 uImage
check_eq "exit status" 0 "$RIG_STATUS"

check_eq "kernel, then slave kernel, written with nandwrite -p" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 /tmp/Program.bin)
$(nandwrite_cmd -p /dev/mtd10 $P 12 /tmp/Program.bin)" "$(rig_calls nandwrite)"
check_row "kernel partition holds the image, bad block skipped" /dev/mtd4 $P 3
check_eq "bad block 1 untouched" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 131072 16)"
check_row "slave kernel partition holds its image" /dev/mtd10 $P 12
check_eq "program partition keeps its page of zeros" "$Z" "$(flash_hex /dev/mtd5 0 16)"
check_eq "nothing else written" "" "$(rig_calls nandwrite_mboot)$(rig_calls ubiupdatevol)"
check_grep "main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_grep "core stopped" '^core [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_grep "kernel announced" 'update uImage\.\.\.\.\.\.' $RIG_LAST_OUT
check_grep "slave kernel announced" 'update slave uImage\.\.\.\.\.\.' $RIG_LAST_OUT
check_grep "reboot announced" 'Update success. System reboot now...' $RIG_LAST_OUT
check_nogrep "the first process reports no success" 'success!' $RIG_LAST_OUT
check_reboot
check_progress 100
check_eq "update record left alone" kept "$(cat /var/runtime/log/update_record.log)"
check "package removed" test ! -e /tmp/Program.bin
check_log "worker logged" 'UPDATE_LoadUpdate$'
check_log "end logged" 'done!$'
