# packages without slave rows: a kernel alone (4 rows), kernel, program and
# web plug-in (6 rows); and one of 14 rows whose slave kernel row is empty
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/kernelonly.bin" --row kernel=random:60000
$M -o "$RIG_FILES/master.bin" --row kernel=random:60000 --row program=random:50000 \
	--row activex=random:40000
$M -o "$RIG_FILES/emptyrow.bin" --row kernel=random:60000 --row program_slave=random:3000
