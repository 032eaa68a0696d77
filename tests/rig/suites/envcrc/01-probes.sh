# The probes on the vendor driver's files, the kernel command line and the
# mounts.
. $RIG_FILES/ver-gtest.inc
export UPDATE_TEST_BOARD_TYPE="NVR-RIG-7" UPDATE_TEST_UBOOT_REV="U-2016.11"
export UPDATE_TEST_ROOT_FS=yaffs2 UPDATE_TEST_UBI_RUNTIME=-1
check_grep "file-system word beyond the 255th character" "^.\{256,\}yaffs2" /proc/cmdline
ver_gtest "board type, boot loader revision, file systems" ver_probe_test ProbeRig.DeviceFiles
# a value without a line end keeps its last character
printf 'BRD-NO-LF' > /proc/board_type
printf '2.57' > /proc/uboot_rev
export UPDATE_TEST_BOARD_TYPE="BRD-NO-LF" UPDATE_TEST_UBOOT_REV="2.57"
ver_gtest "values without a line end" ver_probe_test ProbeRig.DeviceFiles
