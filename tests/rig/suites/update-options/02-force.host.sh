# the version that the recorder runs already (B0116P05)
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/same.bin" --pub B0116P05 \
	--row kernel=random:50000 --row program=random:5000 --row kernel_slave=random:3000
