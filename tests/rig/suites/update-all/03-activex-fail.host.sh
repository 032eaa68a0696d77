# web plug-in packages written in process and handed over (the program under
# test as row 8); "all" uses all.bin of 01-all
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/activex.bin" --row activex=random:140000 > /dev/null
$M -o "$RIG_FILES/activex-handover.bin" --row activex=random:140000 --row updater="$UPDATE_BIN" > /dev/null
