# Process 1 records the signals of a reboot sequence (three SIGTERM) and
# survives them; the rmc write follows them in the event log.
for i in 1 2 3; do sleep 0.2; kill -TERM 1; done
# a signal is recorded when init handles it, which may come after the
# sender's next step: wait for it before the rmc write
rig_wait_signals 3 TERM 5
echo r > /proc/rmc/test
check_eq "three SIGTERM to process 1" 3 "$(grep -c ' sigTERM pid=' $RIG_STATE/signals)"
check_grep "sender recorded" " sigTERM pid=$$\$" $RIG_STATE/signals
check "process 1 is still the rig's init" test "$(readlink /proc/1/exe)" = /rig/bin/rigbox
check_eq "events in order: 3 signals then r" "sigTERM sigTERM sigTERM rmc" \
	"$(cut -d' ' -f2 /proc/rig/events | tr '\n' ' ' | sed 's/ $//')"
reboot
rig_wait_signals 4 TERM 5
check_eq "busybox reboot signals process 1" 4 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
poweroff
rig_wait_signals 1 USR2 5
check_grep "busybox poweroff recorded" ' sigUSR2 ' $RIG_STATE/signals
