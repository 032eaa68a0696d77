# The main application's processes end with "killall daemon core"; the
# device tool stand-ins record their calls and keep what they were given.
check "daemon runs" pidof daemon
check "core runs" pidof core
killall daemon core
sleep 0.3
check_not "daemon ended" pidof daemon
check_not "core ended" pidof core
check_grep "daemon's end recorded" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_grep "core's end recorded" '^core [0-9]* ended by signal 15$' $RIG_STATE/procs.log

printf 'MAC_ADDRESS=1\n' > /tmp/manu.txt
check "loadtools" loadtools /tmp/manu.txt ManuInfo
check_same "loadtools keeps the file by section" /tmp/manu.txt $RIG_STATE/loadtools/1-ManuInfo
check_not "loadtools with a missing file fails" loadtools /tmp/none CfgInfo
check_eq "loadtools calls" "loadtools /tmp/manu.txt ManuInfo
loadtools /tmp/none CfgInfo" "$(rig_calls loadtools)"
echo logo > /tmp/bootlogo_non.gz
check "flash_tool w" flash_tool w /tmp/bootlogo_non.gz
check_same "flash_tool keeps the file" /tmp/bootlogo_non.gz $RIG_STATE/flash_tool/1-bootlogo_non.gz
dd if=/dev/urandom of=/tmp/pkg bs=1000 count=5 2>/dev/null
check "ubiupdatevol" /usr/sbin/ubiupdatevol /dev/ubi0_0 --skip 1000 -s 2500 /tmp/pkg
file_range /tmp/pkg 1000 2500 > /tmp/want
check_same "ubiupdatevol writes the range into the volume" /tmp/want $RIG_STATE/ubi/ubi0_0
ln -s /rig/bin/rigbox /tmp/reboot
check "/tmp/reboot stand-in" /tmp/reboot
check_eq "/tmp/reboot call recorded" reboot "$(rig_calls reboot)"
check_eq "arguments are quoted in the record" "flash_tool w 'a b' '' 'it'\\''s'" \
	"$(flash_tool w 'a b' '' "it's" 2>/dev/null; grep "a b" $RIG_STATE/calls.log)"
rig_fail_tool flash_tool -1 4
flash_tool w /tmp/bootlogo_non.gz 2>/dev/null; s1=$?
flash_tool w /tmp/bootlogo_non.gz 2>/dev/null; s2=$?
check_eq "a tool made to fail on every call" "4 4" "$s1 $s2"
