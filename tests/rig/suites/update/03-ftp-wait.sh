# needs: update
# "update -ftp 127.0.0.1 uImage -wait": the package comes by FTP with the
# built-in login, the kernel is written, and "-wait" keeps the recorder up.
rig_need_update
P=/srv/ftp/Program.bin
cp $RIG_FILES/ftp.bin $P
rig_update -ftp 127.0.0.1 uImage -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "built-in user" '^USER pelqo$' $RIG_STATE/ftpd.log
check_grep "built-in password" '^PASS pelqo$' $RIG_STATE/ftpd.log
check_grep "package fetched" '^RETR Program.bin$' $RIG_STATE/ftpd.log
check_row "kernel written" /dev/mtd4 $P 3
check_row "slave kernel written" /dev/mtd10 $P 12
check_nogrep "no reboot announced" 'reboot' $RIG_LAST_OUT
check_no_reboot
check_progress 100
check "package removed" test ! -e /tmp/Program.bin
