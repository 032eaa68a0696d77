# needs: update
# "update -debug -local DIR program": nothing is fetched; DIR/program.img is
# written where it lies into the program partition, with "-o".
rig_need_update
mkdir -p /var/img
dd if=/dev/urandom of=/var/img/program.img bs=1000 count=200 2>/dev/null
rig_update -debug -local /var/img program
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "program written with nandwrite -o" \
	"nandwrite -o /dev/mtd5 -g 0 -l 200000 -m /var/img/program.img" "$(rig_calls nandwrite)"
flash_read_good /dev/mtd5 200000 > /tmp/got
check_same "program partition holds the image" /var/img/program.img /tmp/got
check "nothing fetched to /tmp" test ! -e /tmp/program.img
