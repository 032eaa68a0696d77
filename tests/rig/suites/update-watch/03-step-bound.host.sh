# a kernel package written in process, and one whose updater is a script
# that never returns
. ./watch-files.inc
M="python3 $RIG_TOOLS/mkpkg.py"
$M -o "$RIG_FILES/bound-kernel.bin" --row kernel=random:30000 --row kernel_slave=random:3000 > /dev/null
printf '#!/bin/sh\necho $$ > /rig/state/hung-child\nexec sleep 100000\n' > "$RIG_FILES/hung-child"
$M -o "$RIG_FILES/hung.bin" --row kernel=random:30000 --row kernel_slave=random:3000 --row updater="$RIG_FILES/hung-child" > /dev/null
