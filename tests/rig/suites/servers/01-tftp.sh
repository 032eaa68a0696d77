# A file fetched with busybox tftp as the updater fetches its package.
dd if=/dev/urandom of=/srv/tftp/Program.bin bs=1000 count=300 2>/dev/null
check "tftp -g with block size 8192" \
	tftp -g -r Program.bin -l /tmp/Program.bin 127.0.0.1 -b 8192
check_same "fetched file" /srv/tftp/Program.bin /tmp/Program.bin
check_not "a missing file fails" tftp -g -r none.bin -l /tmp/none 127.0.0.1 -b 8192
