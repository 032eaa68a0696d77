# needs: update
# A signal that ends the run while the child's boot-loader prompt holds the
# terminal raw (a hang-up or a termination request, sent to the terminal's
# process group as a hang-up is): the terminal is put back as it was before
# the process ends, and nothing is written.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/uboot.bin $P
for s in TERM:15 HUP:1; do
	n=${s%:*}
	rig_clear_records
	rm -f /tmp/busybox
	rigbox pty ${s#*:} 30 /bin/update -tftp 127.0.0.1 u-boot -wait > $RIG_OUT/pty-$n.out 2>&1
	check_grep "$n: the child asks" 'please confirm (y/n):' $RIG_OUT/pty-$n.out
	check_grep "$n: the terminal raw at the prompt" '^raw$' $RIG_OUT/pty-$n.out
	check_grep "$n: the terminal restored" '^restored$' $RIG_OUT/pty-$n.out
	check_eq "$n: nothing written" "" "$(rig_calls nandwrite_mboot)$(rig_calls nandwrite)"
done
