# packages with a customization archive (row 10): with the boot logo (row 7)
# and without it
cp ../pass/pass.inc "$RIG_FILES/"
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/custom.bin" --row kernel=random:30000 --row kernel_slave=random:5000 \
	--row logo=random:5000 --row custom=random:7000 > /dev/null
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/nologo.bin" --row kernel=random:30000 --row kernel_slave=random:5000 \
	--row custom=random:7000 > /dev/null
