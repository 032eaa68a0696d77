# The HTTP server: whole files, byte ranges, resume, stall and forced status.
H=http://127.0.0.1
dd if=/dev/urandom of=/srv/http/Program.bin bs=1000 count=300 2>/dev/null
check "wget a file" wget -q -O /tmp/Program.bin $H/Program.bin
check_same "fetched file" /srv/http/Program.bin /tmp/Program.bin
check_grep "logged" '^1 GET /Program.bin range=- status=200 start=0 len=300000 sent=300000$' $RIG_STATE/httpd.log

# resume: wget -c asks for the rest with a Range header
head -c 123456 /srv/http/Program.bin > /tmp/part.bin
check "wget -c resumes" wget -q -c -O /tmp/part.bin $H/Program.bin
check_same "resumed file" /srv/http/Program.bin /tmp/part.bin
check_grep "range request answered 206" 'range=bytes=123456- status=206 start=123456 len=176544 sent=176544' $RIG_STATE/httpd.log

req() { printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%b\r\n' "$1" "$2" | nc 127.0.0.1 80 | tr -d '\r'; }
r=$(req /Program.bin 'Range: bytes=10-19\r\n')
check_eq "206 for bytes=10-19" "HTTP/1.1 206 Partial Content" "$(echo "$r" | head -n1)"
check_eq "Content-Range" "Content-Range: bytes 10-19/300000" "$(echo "$r" | grep Content-Range)"
check_eq "Content-Length" "Content-Length: 10" "$(echo "$r" | grep Content-Length)"
r=$(req /Program.bin 'Range: bytes=-5\r\n')
check_eq "suffix range" "Content-Range: bytes 299995-299999/300000" "$(echo "$r" | grep Content-Range)"
r=$(req /Program.bin 'Range: bytes=300000-\r\n')
check_eq "416 beyond the end" "HTTP/1.1 416 Range Not Satisfiable" "$(echo "$r" | head -n1)"
r=$(req /none.bin '')
check_eq "404 for a missing file" "HTTP/1.1 404 Not Found" "$(echo "$r" | head -n1)"

# stall: the first 5000 bytes, then nothing until the client gives up
printf 'stall_after=5000\nstall_secs=20\n' > $RIG_STATE/httpd.ctl
check_not "a stalled transfer does not end" timeout -s KILL 3 wget -q -O /tmp/stalled $H/Program.bin
check_eq "5000 bytes arrived before the stall" 5000 "$(wc -c < /tmp/stalled)"
check_grep "stall logged" ' stall at 5000$' $RIG_STATE/httpd.log
# faults on the first requests only: the next request is served whole
n=$(cat $RIG_STATE/httpd.count)
printf 'drop_after=1000\nfault_requests=%s\n' $((n + 1)) > $RIG_STATE/httpd.ctl
wget -q -O /tmp/dropped $H/Program.bin
check_eq "dropped after 1000 bytes" 1000 "$(wc -c < /tmp/dropped)"
check "the following request is served" wget -q -O /tmp/whole $H/Program.bin
check_same "whole file" /srv/http/Program.bin /tmp/whole
printf 'status=503\n' > $RIG_STATE/httpd.ctl
check_not "forced status fails wget" wget -q -O /tmp/x $H/Program.bin
printf 'rate=100000\n' > $RIG_STATE/httpd.ctl
t0=$(cut -d. -f1 /proc/uptime)
wget -q -O /tmp/slow $H/Program.bin
t1=$(cut -d. -f1 /proc/uptime)
check "300000 bytes at 100000 B/s take at least 2 s" test $((t1 - t0)) -ge 2
check_same "slow file complete" /srv/http/Program.bin /tmp/slow
