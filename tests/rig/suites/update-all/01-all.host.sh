# every member of "all" and the slave chip's parts; no updater of its own
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/all.bin" --inner RIG7B02 \
	--row kernel=random:300000 --row program=random:500000 --row activex=random:140000 \
	--row kernel_slave=random:90000 --row program_slave=random:200000
