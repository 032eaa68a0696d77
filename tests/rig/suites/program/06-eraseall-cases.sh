# needs: update
# flash_eraseall: the progress lines of a four-block device, and a NOR device
# without a bad-block query, which is erased whole.
rig_need_update
rmmod rig_faulty
insmod /rig/modules/rig_faulty.ko type=nor size=262144 erasesize=65536 isbad_err=95
F=$(mtd_by_name rig-faulty)
rig_wait_dev $F
rigbox mtd writehex $F 0 00
rigbox mtd writehex $F $((3 * 65536)) 00
rig_update flash_eraseall $F
check_eq "NOR without the query: exit status" 0 "$RIG_STATUS"
check_eq "first block erased" ff "$(flash_hex $F 0 1)"
check_eq "last block erased" ff "$(flash_hex $F $((3 * 65536)) 1)"
check_eq "the query was asked once" 1 "$(cat /sys/module/rig_faulty/parameters/isbad_ops)"
check_eq "four erases" 4 "$(cat /sys/module/rig_faulty/parameters/erase_ops)"
check_eq "progress at 0, 25, 50, 75 and 100 %" \
"|Erasing 64 Kibyte @ 0 -  0% complete.|Erasing 64 Kibyte @ 10000 - 25% complete.|Erasing 64 Kibyte @ 20000 - 50% complete.|Erasing 64 Kibyte @ 30000 - 75% complete.|Erasing 64 Kibyte @ 40000 - 100% complete.|" \
	"$(tr '\r\n' '||' < $RIG_LAST_OUT)"

rig_update flash_eraseall
check_eq "no device: exit status 1" 1 "$RIG_STATUS"
check_grep "usage message" '^update: ' $RIG_LAST_OUT
