# a package with a configuration row
cp ../pass/pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/config.bin" --row config=random:4096 > /dev/null
