python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/uboot.bin" \
	--row uboot=random:200000 --row kernel=random:3000 --row program=random:3000 \
	--row updater="$UPDATE_BIN" --row custom=text:not-loaded --row uboot_slave=random:70000
. ./env-files.inc
