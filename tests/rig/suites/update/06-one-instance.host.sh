# a kernel alone
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/instance.bin" --row kernel=random:60000
