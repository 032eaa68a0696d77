#!/bin/bash
# A failed write of the single-image road reboots through its shell command
# whatever -wait and -check say.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
echo "4242" > "$NS/pidof.out"
# The fake tftp fetches nothing, so the image write cannot succeed.
run_update -tftp 127.0.0.1 uImage -debug -wait -check
[ "$RC" -ne 0 ] || ns_fail "a failed single-image run ended with 0"
expect_out_has "load or update failed!"
expect_file_has /var/log/update.log "load or update failed!"
# A line of its own on stdout; in the log without a line end, as quoted.
[ -z "$(tail -c1 "$OUT")" ] || ns_fail "stdout does not end with a line end"
[ "$(tail -c1 /var/log/update.log)" = "!" ] || ns_fail "log line of the failure has a line end"
expect_file_has "$NS/calls.log" "reboot"
INNER
