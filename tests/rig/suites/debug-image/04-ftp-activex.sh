# needs: update
# "update -debug -ftp 127.0.0.1 activex": the image comes by FTP with the
# built-in login and is written into the web plug-in partition with "-o".
rig_need_update
dd if=/dev/urandom of=/srv/ftp/activex.img bs=1000 count=150 2>/dev/null
rig_update -debug -ftp 127.0.0.1 activex
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "built-in password" '^PASS pelqo$' $RIG_STATE/ftpd.log
check_grep "image fetched" '^RETR activex.img$' $RIG_STATE/ftpd.log
check_eq "web plug-in written with nandwrite -o" \
	"nandwrite -o /dev/mtd6 -g 0 -l 150000 -m /tmp/activex.img" "$(rig_calls nandwrite)"
flash_read_good /dev/mtd6 150000 > /tmp/got
check_same "web plug-in partition holds the image" /srv/ftp/activex.img /tmp/got
