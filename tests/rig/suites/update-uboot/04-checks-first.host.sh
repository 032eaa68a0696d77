# "all u-boot" written in process (no updater in the package): every
# partition of both passes, the slave chip's included
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/all-uboot.bin" \
	--row uboot=random:200000 --row kernel=random:30000 --row program=random:30000 \
	--row activex=random:20000 --row uboot_slave=random:70000 \
	--row kernel_slave=random:40000 --row program_slave=random:30000
. ./env-files.inc
