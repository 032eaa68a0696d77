# needs: update
# "update -ftp 127.0.0.1 uImage -wait": the package comes by FTP with the
# built-in login, the kernel is written, and "-wait" keeps the recorder up.
rig_need_update
cp $RIG_FILES/pkg.bin /srv/ftp/Program.bin
rig_update -ftp 127.0.0.1 uImage -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "built-in user" '^USER pelqo$' $RIG_STATE/ftpd.log
check_grep "built-in password" '^PASS pelqo$' $RIG_STATE/ftpd.log
check_grep "package fetched" '^RETR Program.bin$' $RIG_STATE/ftpd.log
set -- $(pkg_row /srv/ftp/Program.bin 3)
file_range /srv/ftp/Program.bin $2 $1 > /tmp/want
flash_read_good /dev/mtd4 $1 > /tmp/got
check_same "kernel written" /tmp/want /tmp/got
sleep 1
check "no reboot" test ! -s $RIG_STATE/signals
check_eq "nothing written to /proc/rmc/test" "" "$(rig_rmc)"
