python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/all.bin" --inner RIG7B03 \
	--row kernel=random:200000 --row program=random:400000 --row activex=random:60000 \
	--row updater="$UPDATE_BIN" --row kernel_slave=random:30000 --row program_slave=random:50000
