# needs: update
# An in-process pass of a package with a customization archive writes the
# boot logo with "flash_tool w /tmp/bootlogo_non.gz" and extracts the archive
# to /tmp/custom.zip before the partitions. A package whose boot-logo row is
# missing has no logo to write: the logo is skipped with a line, the archive
# and the partitions are written all the same. (A kernel pass on this board
# writes the slave kernel too: row 12.)
rig_need_update
. $RIG_FILES/pass.inc
P=/srv/tftp/Program.bin
cp $RIG_FILES/custom.bin $P
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "boot logo written" "flash_tool w /tmp/bootlogo_non.gz" "$(rig_calls flash_tool)"
set -- $(pkg_row $P 7)
file_range $P $2 $1 > /tmp/pass-want
check_same "the logo is row 7" /tmp/pass-want /tmp/bootlogo_non.gz
set -- $(pkg_row $P 10)
file_range $P $2 $1 > /tmp/pass-want
check_same "the archive is row 10" /tmp/pass-want /tmp/custom.zip
pass_check_row $P 3 /dev/mtd4 /tmp/Program.bin
pass_check_row $P 12 /dev/mtd10 /tmp/Program.bin

rm -f /tmp/bootlogo_non.gz /tmp/custom.zip $RIG_STATE/calls/*
cp $RIG_FILES/nologo.bin $P
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "exit status without a boot-logo row" 0 "$RIG_STATUS"
check_grep "boot logo skipped" "^the package carries no boot logo (row 7), skipped$" $RIG_LAST_OUT
check_eq "no boot logo written" "" "$(rig_calls flash_tool)"
check "no logo extracted" test ! -e /tmp/bootlogo_non.gz
set -- $(pkg_row $P 10)
file_range $P $2 $1 > /tmp/pass-want
check_same "the archive extracted all the same" /tmp/pass-want /tmp/custom.zip
pass_check_row $P 3 /dev/mtd4 /tmp/Program.bin
pass_check_row $P 12 /dev/mtd10 /tmp/Program.bin
check_no_reboot "without a boot-logo row"
