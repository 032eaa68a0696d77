# needs: update
# "update -tftp 127.0.0.1 program u-boot -debug -wait": only the first image
# of the request (the program) is fetched as /tmp/program.img and written with
# "nandwrite -o" whatever the kernel command line says; "u-boot -debug" writes
# the boot loader with "nandwrite -p", never nandwrite_mboot, and asks nothing.
rig_need_update
cp $RIG_FILES/program.img $RIG_FILES/u-boot.bin /srv/tftp/
rig_update -tftp 127.0.0.1 program u-boot -debug -wait
check_eq "program: exit status" 0 "$RIG_STATUS"
check_same "program: image fetched to /tmp" $RIG_FILES/program.img /tmp/program.img
check_eq "program: the one write" \
	"nandwrite -o /dev/mtd5 -g 0 -l 300000 -m /tmp/program.img" "$(rig_calls nandwrite)"
flash_read_good /dev/mtd5 300000 > /tmp/got
check_same "program: partition holds the image" $RIG_FILES/program.img /tmp/got
check "program: the boot loader is not fetched" test ! -e /tmp/u-boot.bin
check_grep "program: erased with /bin/busybox" '^/bin/busybox flash_eraseall /dev/mtd5$' $RIG_LAST_OUT
check_nogrep "program: no marker" '^MTD_' $RIG_LAST_OUT
check_grep "program: main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_no_reboot "program"

rig_clear_records
rig_update -tftp 127.0.0.1 u-boot -debug -wait
check_eq "boot loader: exit status" 0 "$RIG_STATUS"
check_eq "boot loader: nandwrite -p" \
	"nandwrite -p /dev/mtd1 -g 0 -l 150000 -m /tmp/u-boot.bin" "$(rig_calls nandwrite)"
check_eq "boot loader: no nandwrite_mboot" "" "$(rig_calls nandwrite_mboot)"
flash_read_good /dev/mtd1 150000 > /tmp/got
check_same "boot loader: partition holds the image" $RIG_FILES/u-boot.bin /tmp/got
check_nogrep "boot loader: no confirmation asked" 'please confirm' $RIG_LAST_OUT
check_no_reboot "boot loader"
