# needs: update
# "update -local DIR uImage": the package is used where it lies and stays
# there; the main application is stopped only after the checks, so a refused
# package leaves it running.
rig_need_update
mkdir -p /srv/local
P=/srv/local/Program.bin
cp $RIG_FILES/local-other.bin $P
rig_update -local /srv/local uImage -check
check_eq "other board: exit status -3" 253 "$RIG_STATUS"
check_nogrep "other board: main application still running" 'ended by signal' $RIG_STATE/procs.log
check_no_reboot "other board"

cp $RIG_FILES/local.bin $P
rig_update -local /srv/local uImage -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "kernel and slave kernel written from the package in its directory" \
	"$(nandwrite_cmd -p /dev/mtd4 $P 3 $P)
$(nandwrite_cmd -p /dev/mtd10 $P 12 $P)" "$(rig_calls nandwrite)"
check_row "kernel partition holds the image" /dev/mtd4 $P 3
check_grep "main application stopped before the writes" '^daemon [0-9]* ended by signal 15$' $RIG_STATE/procs.log
check_same "the package stays where it lies" $RIG_FILES/local.bin $P
check_no_reboot
