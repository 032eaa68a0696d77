# needs: update
# The language configuration's loadtools is a step: one that takes 12 s,
# longer than the watch time-out (5 polls in this build) and shorter than the
# step bound (30 s), is not cut by the time-out's reboot; the kernel is
# written after it and the run succeeds.
rig_need_update
[ -x $RIG_FILES/update_shortwatch ] || rig_skip "program with the short time-out not built"
UPDATE=$RIG_FILES/update_shortwatch
cat > /var/devcap/devcap.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<DevCap>
  <Base Model="NVR"><ACustomCfg Oem="0" SupportLanguage="3,0,0,0"/></Base>
  <Lang><CurLanguage>1</CurLanguage></Lang>
</DevCap>
XML
cp $RIG_FILES/lang-kernel.bin /srv/tftp/Program.bin
rig_hang_tool loadtools 12
rig_update -tftp 127.0.0.1 uImage -wait
rig_hang_tool loadtools
rm -f /var/devcap/devcap.xml
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "loadtools ran on the language configuration" "loadtools /tmp/cfginfo.txt CfgInfo" "$(rig_calls loadtools)"
check_grep "it outlasted the watch time-out" "^loadtools [0-9]* hangs 12 s$" $RIG_STATE/hang.log
check_eq "loadtools ended on its own" "exit 0" "$(rig_exits loadtools)"
check_nogrep "no time-out" "^err:-5!$" $RIG_LAST_OUT
check_row "kernel partition holds row 3" /dev/mtd4 $RIG_FILES/lang-kernel.bin 3
check_no_reboot
