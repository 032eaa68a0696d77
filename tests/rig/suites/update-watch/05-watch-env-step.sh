# needs: update
# The boot environment's rewrite and the boot loader's write are one step:
# with the program built for 5 polls, a rewrite held up for 8 s (its first
# seek on /dev/mtd2 delayed under strace: the checks before the first write
# open the copies but never seek) is not cut by the watch: both copies are
# rewritten, the boot loader is written and the run ends with success.
rig_need_update
[ -x $RIG_FILES/update_shortwatch ] || rig_skip "program with the short time-out not built"
[ -x /rig/bin/strace ] || rig_skip "no strace in the rig (RIG_HOST_BINS)"
. $RIG_FILES/env.inc
env_installed
env_lay
P=/srv/tftp/Program.bin
cp $RIG_FILES/uboot-watch.bin $P
cat > /tmp/env-slow <<TRACE
#!/bin/sh
exec /rig/bin/strace -f -qq -P /dev/mtd2 -e trace=lseek -e signal=none \
	-e inject=lseek:delay_exit=8000000:when=1 -o $RIG_OUT/env-slow.trace $RIG_FILES/update_shortwatch "\$@"
TRACE
chmod +x /tmp/env-slow
UPDATE=/tmp/env-slow rig_update_answer 'y\r' -tftp 127.0.0.1 u-boot -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_grep "the rewrite was held up" '^[0-9]* *lseek(' $RIG_OUT/env-slow.trace
env_check "slow rewrite" rewritten
set -- $(pkg_row $P 0)
check_eq "boot loader by nandwrite_mboot" \
	"nandwrite_mboot -g $2 -l $1 -m /tmp//Program.bin" "$(rig_calls nandwrite_mboot)"
check_row "boot loader partition holds row 0" /dev/mtd1 $P 0
check_nogrep "no time-out" 'run ended' $RIG_LAST_OUT
check_no_reboot "slow rewrite"
