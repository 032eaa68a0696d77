python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/Program.bin" --inner RIG7B02 --pub B0117P02 \
	--row kernel=random:1500000 --row program=random:3000000 --row activex=random:400000 \
	--row kernel_slave=random:600000 --row program_slave=random:1200000
python3 "$RIG_TOOLS/mkpkg.py" --dump "$RIG_FILES/Program.bin"
