# needs: update
# "update -tftp 127.0.0.1 uImage -debug -wait" with no image on the server:
# three tries, "load image file failed! please try again!", and the reboot
# command of the debug road ("/tmp/reboot", "reboot", "r" to /proc/rmc/test)
# whatever "-wait" says.
rig_need_update
ln -s /rig/bin/rigbox /tmp/reboot
echo 50 > /tmp/update_rate.log
rig_update -tftp 127.0.0.1 uImage -debug -wait
check_eq "exit status -1" 255 "$RIG_STATUS"
check_grep "fetch failure" '^load image file failed! please try again!$' $RIG_LAST_OUT
check_grep "run failure" 'load or update failed!' $RIG_LAST_OUT
check_eq "nothing written" "" "$(rig_calls nandwrite)"
check_eq "kernel partition untouched" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 0 16)"
check_eq "/tmp/reboot run" "reboot" "$(rig_calls reboot)"
rig_wait_signals 1 TERM 5
check_eq "then reboot: one SIGTERM to process 1" 1 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
check_eq "then r to /proc/rmc/test" r "$(rig_rmc)"
check "progress file removed" test ! -e /tmp/update_rate.log
