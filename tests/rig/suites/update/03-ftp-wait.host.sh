python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/ftp.bin" \
	--row kernel=random:100000 --row program=random:5000 --row kernel_slave=random:3000
