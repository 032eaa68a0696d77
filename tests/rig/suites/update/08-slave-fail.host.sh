# a package with the slave chip's kernel and program
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/slaves.bin" --row kernel=random:60000 \
	--row kernel_slave=random:70000 --row program_slave=random:30000
