# needs: update
# A boot-loader update by hand-over: the first process never asks; the child
# ("-loop") warns, asks for confirmation on its standard input and, answered
# "y" and a carriage return, writes the boot loader with nandwrite_mboot and
# the slave boot loader with nandwrite -p, without touching the customization.
# Answered "n", the child fails with -1 and reboots, and so does the first
# process, with the child's status. The installed firmware line calls for the
# boot environment's checksum over 512 KiB: the child rewrites both copies
# after the answer, just before the boot loader; a refusal leaves them alone.
rig_need_update
. $RIG_FILES/env.inc
P=/srv/tftp/Program.bin
cp $RIG_FILES/uboot.bin $P
env_installed
env_lay confirmed
rig_update_answer 'y\r' -tftp 127.0.0.1 u-boot -wait
check_eq "confirmed: exit status" 0 "$RIG_STATUS"
check_grep "confirmed: parameter text" '^after encode, szUpdatePara: uboot  -w$' $RIG_LAST_OUT
check_eq "confirmed: asked once, in the child" 1 "$(grep -c 'warning: it will be a risk to update u-boot!' $RIG_LAST_OUT)"
check_grep "confirmed: the question" 'please confirm (y/n):y' $RIG_LAST_OUT
env_check confirmed rewritten
check_eq "confirmed: the child decides, after the answer, before the boot loader" \
	"please confirm (y/n):y
Image need to update env
success to update envcrc bakenvcrc. 
loading u-boot.bin...." \
	"$(env_order $RIG_LAST_OUT)"
set -- $(pkg_row $P 0)
check_eq "confirmed: boot loader by nandwrite_mboot" \
	"nandwrite_mboot -g $2 -l $1 -m /tmp//Program.bin" "$(rig_calls nandwrite_mboot)"
check_grep "confirmed: marked" '^MTD_BOOTLOAD$' $RIG_LAST_OUT
check_row "confirmed: boot loader partition holds row 0" /dev/mtd1 $P 0
check_eq "confirmed: slave boot loader by nandwrite -p" \
	"$(nandwrite_cmd -p /dev/mtd9 $P 11 /tmp//Program.bin)" "$(rig_calls nandwrite)"
check_row "confirmed: slave boot loader partition holds row 11" /dev/mtd9 $P 11
check_eq "confirmed: no customization in a boot-loader pass" "" "$(rig_calls flash_tool)"
check_grep "confirmed: the child's success report" '^update uboot success!$' $RIG_LAST_OUT
check_no_reboot "confirmed"

rig_clear_records
rm -f /tmp/busybox
env_lay refused
rig_update_answer 'n\r' -tftp 127.0.0.1 u-boot -wait
check_eq "refused: the child's status -1" 255 "$RIG_STATUS"
check_grep "refused: the child quits" 'user quit updating u-boot.bin!' $RIG_LAST_OUT
check_grep "refused: the pass fails with it" 'update Uboot.bin failed! ulRet=255' $RIG_LAST_OUT
check_eq "refused: nothing written" "" "$(rig_calls nandwrite_mboot)$(rig_calls nandwrite)"
env_check refused kept
check_nogrep "refused: the boot environment not examined" 'envcrc' $RIG_LAST_OUT
check_eq "refused: both processes announce the failure" 2 \
	"$(grep -c 'Update failed. System reboot soon...' $RIG_LAST_OUT)"
rig_wait_signals 6 TERM 5
check_eq "refused: child and first process reboot" 6 "$(grep -c ' sigTERM ' $RIG_STATE/signals)"
check_eq "refused: r twice to /proc/rmc/test" rr "$(rig_rmc)"
