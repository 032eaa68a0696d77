# one package with the stand-in updater, on the 9p share and in memory
cp ../pass/pass.inc "$RIG_FILES/"
mkdir -p "$RIG_FILES/relo"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/relo/Program.bin" \
	--row kernel=random:30000 --row updater=../pass/pass-child.script > /dev/null
