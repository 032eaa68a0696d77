# the same package carrying the program under test as its own updater (row 8)
cp pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/self.bin" \
	--row kernel=random:300000 --row program=random:200000 --row activex=random:100000 \
	--row kernel_slave=random:70000 --row program_slave=random:90000 \
	--row updater="$UPDATE_BIN" > /dev/null
