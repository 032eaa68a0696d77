# needs: update
# "update -debug -tftp 127.0.0.1 uImage": the image comes by TFTP to
# /tmp/uImage, the main application is stopped, the kernel partition is
# erased and the image written into it from its start.
rig_need_update
B=131072
dd if=/dev/urandom of=/srv/tftp/uImage bs=1000 count=300 2>/dev/null
# old contents beyond the image: gone once the partition is erased
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd4 $((10 * B)) /tmp/page > /dev/null
rig_update -debug -tftp 127.0.0.1 uImage
check_eq "exit status" 0 "$RIG_STATUS"
check_same "image fetched to /tmp/uImage" /srv/tftp/uImage /tmp/uImage
check_eq "kernel written with nandwrite -p from offset 0" \
	"nandwrite -p /dev/mtd4 -g 0 -l 300000 -m /tmp/uImage" "$(rig_calls nandwrite)"
flash_read_good /dev/mtd4 300000 > /tmp/got
check_same "kernel partition holds the image" /srv/tftp/uImage /tmp/got
check_eq "rest of the partition erased" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 $((10 * B)) 16)"
check_eq "nothing else written" "" "$(rig_calls nandwrite_mboot)$(rig_calls ubiupdatevol)"
check_grep "main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
