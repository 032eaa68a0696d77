# needs: update
# "-force" writes a package that is not newer than the installed software
# (update/02-check shows its refusal without "-force").
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/same.bin $P
rig_update -tftp 127.0.0.1 uImage -force -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "kernel, then slave kernel, written" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 /tmp/Program.bin)
$(nandwrite_cmd -p /dev/mtd10 $P 12 /tmp/Program.bin)" "$(rig_calls nandwrite)"
check_row "kernel partition holds the image" /dev/mtd4 $P 3
check_row "slave kernel partition holds its image" /dev/mtd10 $P 12
check_no_reboot
