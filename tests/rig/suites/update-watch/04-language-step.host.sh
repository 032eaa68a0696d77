# a kernel package written in process
. ./watch-files.inc
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/lang-kernel.bin" --row kernel=random:30000 \
	--row kernel_slave=random:3000 > /dev/null
