# A board with a tvconfig device (record 6's layout) and no file-system word:
# ubiupdatevol writes the volume, then "sync_mmap" is set to 1 through
# /dev/hal_nvram; a refused setting does not fail the write. The NVRAM
# setter on its own: accepted, refused, driver missing.
. $RIG_FILES/flash-common.inc
flash_begin
flash_package 64
set_cmdline "console=ttyS0 root=/dev/mtdblock5"

"$DRV" write 6t /dev/mtd9 $PKG 2 4096 100000 0 > $W/out 2>&1 < /dev/null
cp $W/out "$RIG_OUT/out.tvconfig"
check_grep "tvconfig: result 0" "^result=0$" $W/out
check_eq "tvconfig: recorded" "ubiupdatevol /dev/ubi0_0 --skip 4096 -s 100000 $PKG" "$(rig_calls ubiupdatevol)"
check_eq "tvconfig: MTD_BOOTLOAD right before the command" \
	"/usr/sbin/ubiupdatevol /dev/ubi0_0 --skip 4096 -s 100000 $PKG" "$(grep -x -A1 MTD_BOOTLOAD $W/out | tail -n1)"
check_same "tvconfig: volume holds the sub-image" $W/sub $RIG_STATE/ubi/ubi0_0
check_eq "tvconfig: sync_mmap set" "sync_mmap=1" "$(cat /proc/rig/nvram_set)"

echo 22 > /sys/module/rig_vendor/parameters/nvram_refuse
"$DRV" write 6t /dev/mtd9 $PKG 2 4096 100000 0 > $W/out 2>&1 < /dev/null
check_grep "refused sync_mmap: result 0" "^result=0$" $W/out
check_grep "refused sync_mmap: message" "^Failed to set nvram value(1) of sync_mmap, errno(Invalid argument)$" $W/out

"$DRV" nvram sync_mmap 1 > $W/out 2>&1
check_grep "setter refused: -1" "^result=-1$" $W/out
check_grep "setter refused: value first, then name" "^Failed to set nvram value(1) of sync_mmap, errno(Invalid argument)$" $W/out
echo 0 > /sys/module/rig_vendor/parameters/nvram_refuse
"$DRV" nvram fix_name some-value > $W/out 2>&1
check_grep "setter accepted: 0" "^result=0$" $W/out
check_grep "setter accepted: recorded" "^fix_name=some-value$" /proc/rig/nvram_set

rmmod rig_vendor
insmod /rig/modules/rig_vendor.ko hide=hal_nvram
"$DRV" nvram sync_mmap 1 > $W/out 2>&1
check_grep "driver missing: -1" "^result=-1$" $W/out
check_grep "driver missing: message" "^open /dev/hal_nvram failed in SetEnvToFlash at line [0-9]*$" $W/out
rmmod rig_vendor
insmod /rig/modules/rig_vendor.ko $RIG_VENDOR_ARGS
umount /proc/cmdline
