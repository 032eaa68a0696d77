# needs: update
# A signal that ends the run while the boot-loader prompt holds the terminal
# raw (each signal whose default ends the process, sent to the terminal's
# process group as a hang-up is): the terminal is put back as it was before
# the process ends, and nothing is written. Asked by the handed-over child,
# and by an updater started with -loop that asks itself. The shell that
# starts the child hands it an ignored QUIT (busybox sh), which ends nothing
# there: QUIT is sent only where the prompt's process has its default.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/uboot.bin $P
for road in child loop; do
	for s in TERM:15 HUP:1 INT:2 QUIT:3 USR1:10 USR2:12 ALRM:14 PIPE:13; do
		n=$road-${s%:*}
		[ $n = child-QUIT ] && continue
		rig_clear_records
		rm -f /tmp/busybox /tmp/Program.bin
		if [ $road = child ]; then
			set -- /bin/update -tftp 127.0.0.1 u-boot -wait
		else
			cp $P /tmp/Program.bin
			set -- /bin/update -local /tmp u-boot -wait -loop
		fi
		rigbox pty ${s#*:} 30 "$@" > $RIG_OUT/pty-$n.out 2>&1
		check_grep "$n: asked" 'please confirm (y/n):' $RIG_OUT/pty-$n.out
		check_grep "$n: the terminal raw at the prompt" '^raw$' $RIG_OUT/pty-$n.out
		check_grep "$n: the terminal restored" '^restored$' $RIG_OUT/pty-$n.out
		check_eq "$n: nothing written" "" "$(rig_calls nandwrite_mboot)$(rig_calls nandwrite)"
	done
done
