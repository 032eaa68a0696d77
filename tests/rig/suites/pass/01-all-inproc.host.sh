# a package without an updater: kernel, program, web plug-in and the slave
# kernel and program
cp pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/all.bin" \
	--row kernel=random:300000 --row program=random:200000 --row activex=random:100000 \
	--row kernel_slave=random:70000 --row program_slave=random:90000 > /dev/null
