# the package: a kernel of 300000 bytes (so three blocks and a bit, one bad)
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/kernel.bin" \
	--row kernel=random:300000 --row program=random:5000
