# needs: update
# "update -tftp 127.0.0.1 uImage": the package comes by TFTP, the main
# application is stopped, the kernel partition is erased and written through
# the NAND tools, the update is recorded and the recorder reboots.
rig_need_update
cp $RIG_FILES/kernel.bin /srv/tftp/Program.bin
rig_update -tftp 127.0.0.1 uImage
check_eq "exit status" 0 "$RIG_STATUS"

set -- $(pkg_row /srv/tftp/Program.bin 3)
len=$1 off=$2
check_eq "kernel written with nandwrite -p" \
	"nandwrite -p /dev/mtd4 -g $off -l $len -m /tmp/Program.bin" "$(rig_calls nandwrite)"
file_range /srv/tftp/Program.bin $off $len > /tmp/want
flash_read_good /dev/mtd4 $len > /tmp/got
check_same "kernel partition holds the image, bad block skipped" /tmp/want /tmp/got
check_eq "bad block 1 untouched" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 131072 16)"
check_eq "nothing else written" "" "$(rig_calls nandwrite_mboot)$(rig_calls ubiupdatevol)"
check_grep "main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_grep "core stopped" '^core [0-9]* ended by signal 15$' $RIG_STATE/procs.log
rig_wait_signals 3 TERM 5
check_eq "three SIGTERM to process 1" 3 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
check_eq "then r to /proc/rmc/test" r "$(rig_rmc)"
check "update recorded" test -s /var/runtime/log/update_record.log
check "package removed" test ! -e /tmp/Program.bin
check_grep "log written" . /var/log/update.log
