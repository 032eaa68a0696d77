# needs: update
# "update -debug -tftp 127.0.0.1 uImage": the image comes by TFTP to
# /tmp/uImage, the main application is stopped, the kernel partition is
# erased and the image written into it from its start; never written
# through a link planted at /tmp/uImage.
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

# What stands at /tmp/uImage before the fetch: a link to the installed
# version file is removed, never written through, and the image is written
# all the same; a directory refuses the fetch with its reason, and the
# partition is left alone.
ver=$(md5sum < /program/.version | cut -c1-32)
for plant in link dir; do
	rig_clear_records
	rm -rf /tmp/uImage
	flash_write /dev/mtd4 0 /tmp/page > /dev/null
	if [ $plant = link ]; then
		ln -s /program/.version /tmp/uImage
	else
		mkdir /tmp/uImage
	fi
	rig_update -debug -tftp 127.0.0.1 uImage
	check_eq "$plant: version file untouched" "$ver" "$(md5sum < /program/.version | cut -c1-32)"
	if [ $plant = link ]; then
		check_eq "$plant: exit status" 0 "$RIG_STATUS"
		check "$plant: /tmp/uImage no link" test ! -L /tmp/uImage
		check_same "$plant: image fetched to /tmp/uImage" /srv/tftp/uImage /tmp/uImage
		flash_read_good /dev/mtd4 300000 > /tmp/got
		check_same "$plant: kernel partition holds the image" /srv/tftp/uImage /tmp/got
	else
		check_eq "$plant: exit status -1" 255 "$RIG_STATUS"
		check_grep "$plant: its reason" '^remove /tmp/uImage failed, error: Is a directory$' $RIG_LAST_OUT
		check_grep "$plant: fetch failed" '^load image file failed! please try again!$' $RIG_LAST_OUT
		check_eq "$plant: nothing written" "" "$(rig_calls nandwrite)"
		check_eq "$plant: mtd4 not erased" "$(printf '%032d' 0)" "$(flash_hex /dev/mtd4 0 16)"
	fi
done
rm -rf /tmp/uImage
