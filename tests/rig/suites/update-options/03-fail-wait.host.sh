python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/crcfail.bin" --wrong-crc \
	--row kernel=random:50000 --row program=random:5000 --row kernel_slave=random:3000
