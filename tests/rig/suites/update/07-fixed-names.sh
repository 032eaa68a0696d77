# needs: update
# Nothing is written through a link planted at a fixed name under /tmp: the
# package fetched by TFTP, FTP or URL, the progress and download state files,
# the instance count's scratch file and the running copy. Each link leads to
# the installed version file, which stays as it was, and the update itself
# goes on. A -path directory whose package name does not fit 511 characters
# is refused before anything is fetched, and before the main application is
# stopped.
rig_need_update
for d in tftp ftp http; do cp $RIG_FILES/ftp.bin /srv/$d/Program.bin; done
ver=$(md5sum < /program/.version | cut -c1-32)
head -c 2048 /dev/zero > /tmp/page
Z=$(printf '%032d' 0)
# The -path directory of 500 characters: "DIR/Program.bin" has 512. First,
# while the main application still runs.
rig_clear_records
rm -f /tmp/Program.bin /var/log/update.log
flash_write /dev/mtd4 0 /tmp/page > /dev/null
rig_update -tftp 127.0.0.1 uImage -path $(printf '%0500d' 0) -wait
check_eq "long path: exit status -1" 255 "$RIG_STATUS"
check_grep "long path: refusal" '^package name of 512 characters too long (room for 511)$' $RIG_LAST_OUT
check_nogrep "long path: no loading" 'loading Program.bin' $RIG_LAST_OUT
check_nogrep "long path: no fetch command run" 'loading cmd' /var/log/update.log
check "long path: nothing fetched" test ! -e /tmp/Program.bin
check_eq "long path: nothing written" "" "$(rig_calls nandwrite)"
check_eq "long path: mtd4 not erased" "$Z" "$(flash_hex /dev/mtd4 0 16)"
check_nogrep "long path: main application not stopped" 'ended by signal' $RIG_STATE/procs.log

# NAME WORDS LINK
while read name words link; do
	rig_clear_records
	rm -rf /tmp/Program.bin /tmp/update_rate.log /tmp/download_stat.log /tmp/psResult \
		/tmp/memupdate
	flash_write /dev/mtd4 0 /tmp/page > /dev/null
	ln -s /program/.version $link
	rig_update $(echo $words | tr , ' ')
	check_eq "$name: exit status" 0 "$RIG_STATUS"
	check_eq "$name: version file untouched" "$ver" "$(md5sum < /program/.version | cut -c1-32)"
	check_row "$name: kernel written" /dev/mtd4 $RIG_FILES/ftp.bin 3
	check "$name: $link no link" test ! -L $link
done <<LIST
tftp-package -tftp,127.0.0.1,uImage,-wait /tmp/Program.bin
ftp-package -ftp,127.0.0.1,uImage,-wait /tmp/Program.bin
url-package -netpull,http://127.0.0.1/Program.bin,uImage,-wait /tmp/Program.bin
url-download-state -netpull,http://127.0.0.1/Program.bin,uImage,-wait /tmp/download_stat.log
progress-file -tftp,127.0.0.1,uImage,-wait /tmp/update_rate.log
instance-count -tftp,127.0.0.1,uImage,-wait /tmp/psResult
running-copy -tftp,127.0.0.1,uImage,-wait /tmp/memupdate
LIST
