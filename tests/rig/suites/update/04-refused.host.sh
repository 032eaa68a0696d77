# packages that are refused before an erase: a slave kernel of 0x300000-4096
# bytes for the 0x300000 bytes of /dev/mtd10, one of whose blocks is bad; an
# "all" package without the program; a row count whose table the file does
# not hold (the rows of 01-tftp-kernel's package otherwise)
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/bigslave.bin" --row kernel=random:300000 --row kernel_slave=random:3141632
$M -o "$RIG_FILES/noprogram.bin" --row kernel=random:30000 --row activex=random:20000
$M -o "$RIG_FILES/count.bin" --count 0x7fffffff \
	--row kernel=random:300000 --row program=random:5000 --row kernel_slave=random:70000
# a kernel without a slave kernel, for a request of the slave kernel alone
$M -o "$RIG_FILES/noslave.bin" --row kernel=random:60000
