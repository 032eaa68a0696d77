# /dev/hal_nvram answers ioctl 0x40615 with the 1088-byte record, records
# each variable and refuses when told to.
check_eq "set accepted" ok "$(rigbox nvram set sync_mmap 1)"
check_eq "variable recorded" "sync_mmap=1" "$(cat /proc/rig/nvram_set)"
long=$(printf '%070d' 7)
rigbox nvram set "$long" "a value with blanks" > /dev/null
check_eq "a long name is cut to 63 characters" "$(printf '%063d' 0)=a value with blanks" \
	"$(sed -n 2p /proc/rig/nvram_set)"
echo 22 > /sys/module/rig_vendor/parameters/nvram_refuse
check_eq "refused with the chosen errno" errno=22 "$(rigbox nvram set sync_mmap 2 2>/dev/null)"
check_eq "a refused set is not recorded" 2 "$(wc -l < /proc/rig/nvram_set)"
check_grep "the refusal is logged" 'nvram sync_mmap=2 refused' /proc/rig/events
echo 0 > /sys/module/rig_vendor/parameters/nvram_refuse
check_eq "accepted again" ok "$(rigbox nvram set sync_mmap 3)"

# without the driver's entries
rmmod rig_vendor
insmod /rig/modules/rig_vendor.ko hide=board_type,hal_nvram,rmc
check "no /proc/board_type" test ! -e /proc/board_type
check "no /dev/hal_nvram" test ! -e /dev/hal_nvram
check "no /proc/rmc/test" test ! -e /proc/rmc/test
check "/proc/uboot_rev still there" test -e /proc/uboot_rev
check_eq "open of the missing driver fails" errno=2 "$(rigbox nvram set a b 2>/dev/null)"
rmmod rig_vendor
insmod /rig/modules/rig_vendor.ko $RIG_VENDOR_ARGS
