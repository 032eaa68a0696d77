#!/bin/bash
# The start of an update run: the copy to /tmp/memupdate, the single-instance
# test, the log file and the start lines with the password masked.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
# Another instance is running: pidof lists two processes.
echo "4242 4343" > "$NS/pidof.out"
run_update -tftp 127.0.0.1 all
expect_rc 255
expect_out_has "Update is running, please wait."
expect_present /tmp/memupdate
cmp -s "$UPDATE" /tmp/memupdate || ns_fail "/tmp/memupdate is not a copy of the program"
expect_absent /var/log/update.log
expect_file_has "$NS/calls.log" "pidof ${UPDATE##*/}"

# One listed process (the program itself): the run goes on and logs its start,
# the password masked on the start line (log and stdout) and the parameter line.
ns_reset
echo "4242" > "$NS/pidof.out"
run_update -ftp 127.0.0.1 program -u admin -p secret -w
expect_out_has "Start update process: $UPDATE -ftp 127.0.0.1 program -u admin -p ****** -w "
expect_out_lacks "secret"
expect_present /var/log/update.log
expect_file_lacks /var/log/update.log "secret"
expect_file_has /var/log/update.log "Start update process: $UPDATE -ftp 127.0.0.1 program -u admin -p ****** -w "
expect_file_has /var/log/update.log "TransType:1, UpdateType:66, ForceFlag:0, remote:127.0.0.1, user:admin, password:******"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\[update_driver\.cpp [0-9]+\]Start update process: ' /var/log/update.log ||
    ns_fail "start line without the log-line prefix"
expect_absent /tmp/psResult
# The long form of the option is masked too.
ns_reset
echo "4242" > "$NS/pidof.out"
run_update -ftp 127.0.0.1 program -password hunter2
expect_out_lacks "hunter2"
expect_file_lacks /var/log/update.log "hunter2"
expect_file_has /var/log/update.log "-password ****** "

# No pidof output at all: the run goes on too.
ns_reset
run_update -tftp 127.0.0.1 all -w
expect_out_lacks "Update is running"
expect_file_has /var/log/update.log "Start update process: "

# A malformed remote address ends the run after the start lines, without a reboot.
ns_reset
run_update -tftp 1.2.3 all
expect_rc 255
expect_out_has "ip address  error(i)"
expect_out_has "invalid remote address: 1.2.3"
expect_file_has /var/log/update.log "invalid remote address: 1.2.3"
expect_file_lacks "$NS/calls.log" "reboot"

# The log cannot be opened: the run says so and goes on without a log.
ns_reset
rm -rf /var/log
run_update -tftp 1.2.3 all
expect_out_has "Open log file /var/log/update.log failed"
expect_out_has "Start update process: "
expect_out_has "invalid remote address: 1.2.3"
mkdir -p /var/log
INNER
