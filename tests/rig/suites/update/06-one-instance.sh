# needs: update
# One update at a time, counted by busybox's pidof under the program's base
# name: while a first run waits in its kernel write (a nandwrite held at a
# gate), a second one started by absolute path, by relative path or by bare
# name prints "Update is running, please wait." and ends with -1, writing
# nothing; the first, started by absolute path or by bare name, then
# finishes its write and succeeds.
rig_need_update
mkdir -p /tmp/gate
ln -s /rig/bin/rigbox /tmp/gate/nandwrite
cat > /tmp/gate/held <<'SH'
#!/bin/sh
touch /tmp/gate/started
while [ ! -e /tmp/gate/go ]; do sleep 0.1; done
exec /tmp/gate/nandwrite "$@"
SH
chmod 755 /tmp/gate/held
# started_as FORM: the shell words that start the program by that form of
# its name
started_as() {
	case $1 in
	absolute) echo /bin/update ;;
	relative) echo "cd /bin && ./update" ;;
	bare) echo update ;;
	esac
}
for first in absolute bare; do
	rig_clear_records
	rm -f /tmp/Program.bin /tmp/busybox /tmp/gate/started /tmp/gate/go
	cp $RIG_FILES/instance.bin /srv/tftp/Program.bin
	cp /tmp/gate/held /usr/sbin/nandwrite.held
	mv -f /usr/sbin/nandwrite.held /usr/sbin/nandwrite
	sh -c "$(started_as $first) -tftp 127.0.0.1 uImage -wait" \
		> $RIG_OUT/first.$first.out 2>&1 < /dev/null &
	pid=$!
	i=0
	while [ ! -e /tmp/gate/started ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
	check "first by $first: waits in its kernel write" test -e /tmp/gate/started
	for second in absolute relative bare; do
		t="first by $first, second by $second"
		timeout -s KILL 60 sh -c "$(started_as $second) -tftp 127.0.0.1 uImage -wait" \
			> $RIG_OUT/second.$first.$second.out 2>&1 < /dev/null
		check_eq "$t: second refused with -1" 255 "$?"
		check_eq "$t: its words" "Update is running, please wait." \
			"$(cat $RIG_OUT/second.$first.$second.out)"
	done
	touch /tmp/gate/go
	wait $pid
	check_eq "first by $first: exit status" 0 "$?"
	ln -sfn /rig/bin/rigbox /usr/sbin/nandwrite
	check_eq "first by $first: one kernel write" 1 "$(grep -c ' /dev/mtd4 ' $RIG_STATE/calls/nandwrite)"
	check_row "first by $first: kernel partition holds row 3" /dev/mtd4 $RIG_FILES/instance.bin 3
	check_grep "first by $first: done" '^done!$' $RIG_OUT/first.$first.out
	check_no_reboot "first by $first"
done
