# needs: update
# The package carries an updater (here the program itself): the pass is
# handed over. The updater is extracted to /tmp/busybox and run as
# "/tmp/busybox update -local /tmp/ all -w -loop" behind the hard link
# "/tmp//lnAll.bin", which is moved back onto the package afterwards; the
# child writes the partitions in process.
rig_need_update
. $RIG_FILES/pass.inc
cp $RIG_FILES/self.bin /srv/tftp/Program.bin
pass_traced_update -tftp 127.0.0.1 all -wait
check_eq "exit status" 0 "$RIG_STATUS"

check_has "child started with its words" \
	'execve("/tmp/busybox", ["/tmp/busybox", "update", "-local", "/tmp/", "all", "-w", "-loop"]' $PASS_TRACE
check_has "hard link made" 'link("/tmp//Program.bin", "/tmp//lnAll.bin") = 0' $PASS_TRACE
check_has "and moved back" 'rename("/tmp//lnAll.bin", "/tmp//Program.bin") = 0' $PASS_TRACE
check_grep "parameter text" "after encode, szUpdatePara: all  -w" $RIG_LAST_OUT
check_grep "the child reports" "update all success!" $RIG_LAST_OUT
check_grep "the child's start line" "Start update process: update -local /tmp/ all -w -loop " /var/log/update.log

P=/srv/tftp/Program.bin
pass_check_row $P 3 /dev/mtd4 /tmp//Program.bin
pass_check_row $P 4 /dev/mtd5 /tmp//Program.bin
pass_check_row $P 5 /dev/mtd6 /tmp//Program.bin
pass_check_row $P 12 /dev/mtd10 /tmp//Program.bin
pass_check_row $P 13 /dev/mtd11 /tmp//Program.bin
check_eq "five writes and no other" 5 "$(rig_calls nandwrite | wc -l)"
check_eq "progress: 20, the child's 60 to 100, then the parent's end" \
	"20 60 65 70 80 85 90 95 99 100 99 100" "$(pass_progress_from 20)"
check "no link left" test ! -e /tmp/lnAll.bin
check "update recorded" test -s /var/runtime/log/update_record.log
check_eq "no reboot with -wait" "" "$(rig_signals)"
