# a kernel and a program, and the stand-in updater (a name of its own: the
# other scenarios' script.bin holds a kernel alone)
cp ../pass/pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/script-two.bin" \
	--row kernel=random:30000 --row program=random:20000 --row updater=../pass/pass-child.script > /dev/null
