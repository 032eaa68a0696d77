# needs: update
# "update -version" shows the version file, the board type and the u-boot
# revision, and ends with 0.
rig_need_update
rig_update -version
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "version display" "Current version: V7.1.0
New Pub version: V7.1.2.240309
Inerversion: RIG7B01
Board type: NVR-RIG-7
Uboot version: U-2016.11
Build date: 2024-3-9 12:34:56" "$(cat $RIG_LAST_OUT)"
rig_update -innerversion
check_eq "inner version only" "Inerversion: RIG7B01" "$(cat $RIG_LAST_OUT)"
check "no reboot" test ! -s $RIG_STATE/signals
