# Host side of the flash scenarios: builds the scenarios' test program
# (flash_rig_drv.cpp) against the flash libraries next to the program under test and
# leaves it in RIG_FILES as "flashdrv", beside the scenarios' common start
# (flash-common.inc). Without the library, or when it does
# not link, the scenarios that need the program skip.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../../.." && pwd)
LIBDIR=""
[ -n "${UPDATE_BIN:-}" ] && LIBDIR=$(dirname "$UPDATE_BIN")
cp "$HERE/flash-common.inc" "$RIG_FILES/"
# one build serves every scenario of the run
[ -x "$RIG_FILES/flashdrv" ] && exit 0
if [ -z "$LIBDIR" ] || [ ! -f "$LIBDIR/libupdflash.a" ] || [ ! -f "$LIBDIR/libupdcommon.a" ]; then
	echo "flash scenarios: no libupdflash.a and libupdcommon.a beside the program under test; skipping" >&2
	exit 0
fi
g++ -std=c++20 -O2 -Wall -I"$ROOT/include" -I"$ROOT/common" -I"$ROOT/flash" \
	-o "$RIG_FILES/flashdrv.tmp" "$HERE/flash_rig_drv.cpp" \
	"$LIBDIR/libupdflash.a" "$LIBDIR/libupdcommon.a" -pthread ||
	{ echo "flash scenarios: flashdrv does not build; skipping" >&2; exit 0; }
mv "$RIG_FILES/flashdrv.tmp" "$RIG_FILES/flashdrv"
