# a program and the slave chip's program; large enough for the download's
# lower limit of 10240 bytes
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/url.bin" \
	--row kernel=random:4000 --row program=random:200000 --row program_slave=random:150000
