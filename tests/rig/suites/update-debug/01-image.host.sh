head -c 300000 /dev/urandom > "$RIG_FILES/program.img"
head -c 150000 /dev/urandom > "$RIG_FILES/u-boot.bin"
