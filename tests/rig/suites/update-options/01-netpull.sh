# needs: update
# "update -netpull http://127.0.0.1/fw/Program.bin program -wait": the package
# is downloaded from the URL into /tmp, checked, the main application is
# stopped only then, the program and the slave program are written with
# "nandwrite -p" (no file-system word on the kernel command line).
rig_need_update
mkdir -p /srv/http/fw
P=/srv/http/fw/Program.bin
cp $RIG_FILES/url.bin $P
rig_update -netpull http://127.0.0.1/fw/Program.bin program -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "downloaded by GET" 'GET /fw/Program.bin' $RIG_STATE/httpd.log
check_eq "program, then slave program, written with nandwrite -p" \
	"$(nandwrite_cmd -p /dev/mtd5 $P 4 /tmp/Program.bin)
$(nandwrite_cmd -p /dev/mtd11 $P 13 /tmp/Program.bin)" "$(rig_calls nandwrite)"
check_row "program partition holds the image" /dev/mtd5 $P 4
check_row "slave program partition holds its image" /dev/mtd11 $P 13
check_eq "kernel partition not touched" "$(ff_hex 16)" "$(flash_hex /dev/mtd4 0 16)"
check_grep "main application stopped" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_eq "download state: done, 100 %" "Stat:0,DownladRate:100" "$(cat /tmp/download_stat.log 2>/dev/null)"
check_progress 100
check "package removed" test ! -e /tmp/Program.bin
check_no_reboot
