# /proc/board_type, /proc/uboot_rev and /proc/nvram hold the profile's
# contents; root can give them exact contents; /proc/rmc/test records writes.
check_eq "board type" "QTM-K540-H24@48-C" "$(cat /proc/board_type)"
check_eq "board type ends with one line end" "QTM-K540-H24@48-C." "$(tr '\n' . < /proc/board_type)"
check_eq "u-boot revision" "2.57.0 rig" "$(cat /proc/uboot_rev)"
check_eq "nvram identity line" "MAC_ADDRESS=02:00:00:00:00:42" "$(grep MAC_ADDRESS /proc/nvram)"
check_eq "nvram has three lines" 3 "$(wc -l < /proc/nvram)"
printf 'X' > /proc/board_type
check_eq "exact contents without a line end" X "$(tr '\n' . < /proc/board_type)"
printf '\n' > /proc/board_type
check_eq "contents of only a line end" "." "$(tr '\n' . < /proc/board_type)"
dd if=/dev/zero bs=1000 count=10 2>/dev/null | tr '\0' a > /tmp/big
cat /tmp/big > /proc/nvram
check_same "10000 bytes written in pieces read back whole" /tmp/big /proc/nvram

check_eq "rmc record starts empty" "" "$(rig_rmc)"
echo r > /proc/rmc/test
printf 'b' > /proc/rmc/test
check_eq "rmc records each write" "r.b" "$(tr '\n' . < /proc/rmc/test)"
check_grep "rmc write logged as event" ' rmc 2 "r\\x0a"$' /proc/rig/events
check_grep "second write logged" ' rmc 1 "b"$' /proc/rig/events
