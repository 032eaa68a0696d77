# a boot-loader package whose updater is the program with the short time-out
. ./watch-files.inc
if [ -x "$RIG_FILES/update_shortwatch" ]; then
	python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/uboot-watch.bin" \
		--row uboot=random:200000 --row kernel=random:3000 --row program=random:3000 \
		--row updater="$RIG_FILES/update_shortwatch" --row uboot_slave=random:70000 > /dev/null
fi
. ../update-uboot/env-files.inc
