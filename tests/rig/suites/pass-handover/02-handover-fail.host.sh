# the stand-in updater in a good package and in one with a wrong CRC
cp ../pass/pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/script.bin" \
	--row kernel=random:30000 --row updater=../pass/pass-child.script > /dev/null
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/badcrc.bin" --wrong-crc \
	--row kernel=random:30000 --row updater=../pass/pass-child.script > /dev/null
