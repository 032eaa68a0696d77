# needs: update
# "update -tftp 127.0.0.1 all -wait" of a package with a customization
# archive, on a recorder whose devcap.xml names its languages: the language
# configuration goes to loadtools first, then the package's boot logo to
# flash_tool, then the archive's members (manufacturing information with the
# recorder's own identity lines, configuration information, boot logo,
# resources), all before the first partition is written.
rig_need_update
P=/srv/tftp/Program.bin
cp $RIG_FILES/custom.bin $P
cat > /var/devcap/devcap.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<DevCap>
  <Base Model="NVR"><ACustomCfg Oem="0" SupportLanguage="4294967295,15,0,0"/></Base>
  <Lang><CurLanguage>23</CurLanguage></Lang>
</DevCap>
XML
rig_update -tftp 127.0.0.1 all -wait
check_eq "exit status" 0 "$RIG_STATUS"
check_eq "the tools, in order" \
"loadtools /tmp/cfginfo.txt CfgInfo
flash_tool w /tmp/bootlogo_non.gz
loadtools /tmp/oem/manuinfoTmp.txt ManuInfo
loadtools /tmp/oem/cfginfo.txt CfgInfo
flash_tool w /tmp/bootlogo_non.gz
flash_tool w /tmp/res_compress.tar.gz" "$(head -n 6 $RIG_STATE/calls.log)"
check_eq "then the partitions" nandwrite "$(sed -n 7p $RIG_STATE/calls.log | cut -d' ' -f1)"
L=$RIG_STATE/loadtools F=$RIG_STATE/flash_tool
check_same "language configuration from devcap.xml" $RIG_FILES/cfginfo.want $L/1-CfgInfo
check "language file removed" test ! -e /tmp/cfginfo.txt
check_same "package's boot logo written first" $RIG_FILES/logo_pkg.gz $F/1-bootlogo_non.gz
check_same "manufacturing information with the recorder's identity" $RIG_FILES/manuinfo.want $L/2-ManuInfo
check_same "archive's configuration information unchanged" $RIG_FILES/cfginfo.txt $L/3-CfgInfo
check_same "archive's boot logo written after it" $RIG_FILES/logo_zip.gz $F/2-bootlogo_non.gz
mkdir -p /tmp/res && tar xzf $F/3-res_compress.tar.gz -C /tmp/res
check_same "resources packed as res_compress.tar.gz" $RIG_FILES/res.zip /tmp/res/res.zip
check_row "kernel written after the customization" /dev/mtd4 $P 3
check_row "program written" /dev/mtd5 $P 4
check_no_reboot
