# a kernel package written in process, and one whose updater is a silent
# script: it publishes no progress for 10 s, then ends with success
. ./watch-files.inc
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/kernel.bin" --row kernel=random:30000 --row kernel_slave=random:3000 > /dev/null
printf '#!/bin/sh\nsleep 10\necho "$*" > /rig/state/silent-child\n' > "$RIG_FILES/silent-child"
$M -o "$RIG_FILES/silent.bin" --row kernel=random:30000 --row kernel_slave=random:3000 --row updater="$RIG_FILES/silent-child" > /dev/null
