# Host side of the flash scenarios: builds the scenarios' test program
# (flash_rig_drv.cpp) against the library next to the program under test and
# leaves it in RIG_FILES as "flashdrv", beside the scenarios' common start
# (flash-common.inc). Without the library, or when it does
# not link, the scenarios that need the program skip.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../../.." && pwd)
LIB=""
[ -n "${UPDATE_BIN:-}" ] && LIB=$(dirname "$UPDATE_BIN")/libupdcore.a
cp "$HERE/flash-common.inc" "$RIG_FILES/"
# one build serves every scenario of the run
[ -x "$RIG_FILES/flashdrv" ] && exit 0
if [ -z "$LIB" ] || [ ! -f "$LIB" ]; then
	echo "flash scenarios: no libupdcore.a beside the program under test; skipping" >&2
	exit 0
fi
g++ -std=c++20 -O2 -Wall -I"$ROOT/include" -I"$ROOT/engine" -I"$ROOT/flash" \
	-o "$RIG_FILES/flashdrv.tmp" "$HERE/flash_rig_drv.cpp" "$LIB" \
	$(pkg-config --libs libcurl mxml) -pthread ||
	{ echo "flash scenarios: flashdrv does not build; skipping" >&2; exit 0; }
mv "$RIG_FILES/flashdrv.tmp" "$RIG_FILES/flashdrv"
