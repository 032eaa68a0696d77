M="python3 $RIG_TOOLS/mkpkg.py"
ROWS="--row kernel=random:60000 --row program=random:5000 --row kernel_slave=random:3000"
$M -o "$RIG_FILES/local.bin" $ROWS
$M -o "$RIG_FILES/local-other.bin" $ROWS --board NVR-OTHER
