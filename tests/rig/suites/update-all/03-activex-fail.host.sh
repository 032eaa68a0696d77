# web plug-in packages: alone, written in process and handed over (the
# program under test as row 8), and with the other members of "all"
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/activex.bin" --row activex=random:140000 > /dev/null
$M -o "$RIG_FILES/activex-handover.bin" --row activex=random:140000 --row updater="$UPDATE_BIN" > /dev/null
$M -o "$RIG_FILES/activex-all.bin" --row kernel=random:30000 --row program=random:30000 \
	--row activex=random:140000 --row kernel_slave=random:9000 --row program_slave=random:20000 > /dev/null
