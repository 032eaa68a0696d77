# the package: a kernel of 300000 bytes (so three blocks and a bit, one bad),
# the slave chip's kernel that goes with it, a program that is not asked for
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/kernel.bin" \
	--row kernel=random:300000 --row program=random:5000 --row kernel_slave=random:70000
