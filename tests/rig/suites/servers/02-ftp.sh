# A file fetched with busybox ftpget; user and password with blanks.
dd if=/dev/urandom of=/srv/ftp/Program.bin bs=1000 count=300 2>/dev/null
check "ftpget with user and password" \
	ftpget -u "rig user" -p "s3cret pass" 127.0.0.1 /tmp/Program.bin Program.bin
check_same "fetched file" /srv/ftp/Program.bin /tmp/Program.bin
check_grep "user logged" '^USER rig user' $RIG_STATE/ftpd.log
check_grep "password logged" '^PASS s3cret pass' $RIG_STATE/ftpd.log
check_grep "file retrieved" '^RETR Program.bin' $RIG_STATE/ftpd.log
check_not "a wrong password fails" ftpget -u "rig user" -p wrong 127.0.0.1 /tmp/x Program.bin
check_not "a missing file fails" ftpget -u "rig user" -p "s3cret pass" 127.0.0.1 /tmp/x none.bin
mkdir -p /srv/ftp/sub
echo hello > /srv/ftp/sub/f.txt
check "a file in a directory" ftpget -u "rig user" -p "s3cret pass" 127.0.0.1 /tmp/f.txt sub/f.txt
check_eq "its contents" hello "$(cat /tmp/f.txt)"
check_not "no way out of the root" ftpget -u "rig user" -p "s3cret pass" 127.0.0.1 /tmp/x ../etc/passwd
