# needs: update
# "update -debug -local DIR program" without DIR/program.img: nothing is
# erased or written, and the failure road reboots through its shell command.
rig_need_update
ln -sf /rig/bin/rigbox /tmp/reboot
mkdir -p /var/img
# a page of zeros at the start of the partition
head -c 2048 /dev/zero > /tmp/page
flash_write /dev/mtd5 0 /tmp/page > /dev/null
rig_update -debug -local /var/img program
check_eq "exit status" 255 "$RIG_STATUS"
check_grep "reported" '^update uImage failed\.$' "$RIG_LAST_OUT"
check_grep "failure announced" '^load or update failed!$' "$RIG_LAST_OUT"
check_eq "partition untouched" "$(printf '%032d' 0)" "$(flash_hex /dev/mtd5 0 16)"
check_eq "no write tool run" "" "$(rig_calls nandwrite)"
check "/tmp/reboot run" test -n "$(rig_calls reboot)"
check_eq "then r to /proc/rmc/test" r "$(rig_rmc)"
