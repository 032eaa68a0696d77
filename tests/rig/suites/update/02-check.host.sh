# packages for the check-only runs: good, wrong CRC, another board, not newer
M="python3 $RIG_TOOLS/mkpkg.py"
ROWS="--row kernel=random:20000 --row program=random:5000"
$M -o "$RIG_FILES/good.bin" $ROWS
$M -o "$RIG_FILES/badcrc.bin" $ROWS --wrong-crc
$M -o "$RIG_FILES/otherboard.bin" $ROWS --board NVR-OTHER --board NVR-RIG-70
$M -o "$RIG_FILES/notnewer.bin" $ROWS --pub B0116P05
