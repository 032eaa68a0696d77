python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/all-uboot.bin" --inner RIG7B04 \
	--row uboot=random:100000 --row kernel=random:100000 --row program=random:150000 \
	--row activex=random:30000 --row updater="$UPDATE_BIN" --row uboot_slave=random:20000 \
	--row kernel_slave=random:20000 --row program_slave=random:20000
