# boot-loader packages without an updater of their own (written in process)
# and with one (handed over), each also with a wrong CRC
M="python3 $RIG_TOOLS/mkpkg.py"
ROWS="--row uboot=random:200000 --row kernel=random:3000 --row program=random:3000 --row uboot_slave=random:70000"
$M -o "$RIG_FILES/inproc.bin" $ROWS > /dev/null
$M -o "$RIG_FILES/inproc-badcrc.bin" $ROWS --wrong-crc > /dev/null
$M -o "$RIG_FILES/handover-badcrc.bin" $ROWS --row updater="$UPDATE_BIN" --wrong-crc > /dev/null
. ./env-files.inc
