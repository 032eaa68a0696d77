# The HTTP server with libcurl, as the program's URL download uses it: a
# stall ends a transfer by the low-speed limit (curl code 28), and a resumed
# transfer gets the rest.
C=/rig/bin/curl
dd if=/dev/urandom of=/srv/http/Program.bin bs=1000 count=300 2>/dev/null
printf 'stall_after=100000\nstall_secs=30\nfault_requests=1\n' > $RIG_STATE/httpd.ctl
$C -s -o /tmp/Program.bin --speed-limit 1 --speed-time 2 http://127.0.0.1/Program.bin; s=$?
check_eq "stalled transfer ends with code 28" 28 "$s"
check_eq "100000 bytes before the stall" 100000 "$(wc -c < /tmp/Program.bin)"
$C -s -C - -o /tmp/Program.bin --speed-limit 1 --speed-time 2 http://127.0.0.1/Program.bin; s=$?
check_eq "resumed transfer succeeds" 0 "$s"
check_same "whole file after the resume" /srv/http/Program.bin /tmp/Program.bin
check_grep "resume asked from 100000" '^2 GET /Program.bin range=bytes=100000- status=206 ' $RIG_STATE/httpd.log
code=$($C -s -o /dev/null -w '%{http_code}' -r 299990- http://127.0.0.1/Program.bin)
check_eq "curl range request" 206 "$code"
