#!/bin/bash
# Benchmark of the flash applets on the device rig: for a 16 MiB image, on
# nandsim and on the NOR stand-in, the time of "flash_eraseall" followed by
# "flashcp" (erase, write, read back and compare) through the program under
# test, against a plain reference doing the same with the bare MEMERASE
# ioctl, write and read (the rig's own MTD client), and the ratio.
#
#   bench/flash_bench.sh [UPDATE_BIN]     (default: build/update)
#
# Prints one "bench:" line per device and figure. Exit 77 when the rig
# cannot run here.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
UPDATE_BIN=$(realpath "${1:-${UPDATE_BIN:-$ROOT/build/update}}")
RIG=$ROOT/tests/rig
BUILD=${RIG_BUILD:-$RIG/.build}
[ -x "$RIG/build.sh" ] || { echo "flash_bench: no device rig in $RIG" >&2; exit 77; }
[ -x "$UPDATE_BIN" ] || { echo "flash_bench: no program $UPDATE_BIN" >&2; exit 1; }
"$RIG/build.sh" "$BUILD" > /dev/null

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
S=$T/flash-bench
mkdir -p "$S"
cat > "$S/suite.conf" <<'EOF'
# a 16 MiB partition at the start of nandsim, a 16 MiB NOR stand-in
RIG_PARTS="bench:0x0:0x1000000"
RIG_NAND_BAD=""
RIG_NOR_ARGS="size=16777216 erasesize=65536"
RIG_FAULTY=0
RIG_SERVERS=""
RIG_APP=0
RIG_SCENARIO_TIMEOUT=1800
RIG_MEM=1536
EOF
cat > "$S/01-bench.sh" <<'EOF'
# needs: update
rig_need_update
LEN=16777216
ROUNDS=3
dd if=/dev/urandom of=/tmp/img bs=1048576 count=16 2>/dev/null
now() { cut -d' ' -f1 /proc/uptime; }
# seconds that "$@" takes (its output dropped); sets FAIL on a failure
timed() {
	s=$(now)
	"$@" > /dev/null 2>&1 || FAIL="$FAIL $1"
	e=$(now)
	awk -v s="$s" -v e="$e" 'BEGIN { printf "%.2f", e - s }'
}
reference() {
	rigbox mtd erase $1 0 $LEN &&
	rigbox mtd erase $1 0 $LEN &&
	rigbox mtd write $1 0 /tmp/img &&
	rigbox mtd read $1 0 $LEN | cmp -s - /tmp/img
}
applets() {
	"$UPDATE" flash_eraseall $1 && "$UPDATE" flashcp /tmp/img $1
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
for dev in bench rig-nor; do
	D=$(mtd_by_name $dev)
	FAIL=""
	best_a=""; best_r=""
	i=0
	while [ $i -lt $ROUNDS ]; do
		best_r=$(min "$best_r" "$(timed reference $D)")
		best_a=$(min "$best_a" "$(timed applets $D)")
		i=$((i + 1))
	done
	check_eq "$dev: every run succeeded" "" "$FAIL"
	awk -v d="$dev" -v a="$best_a" -v r="$best_r" 'BEGIN {
		printf "bench: %s 16 MiB: applets (flash_eraseall + flashcp) %.2f s, reference (2x MEMERASE + write + read) %.2f s, ratio %.2f (goal <= 1.20)\n",
			d, a, r, (r > 0 ? a / r : 0) }'
done
EOF
python3 "$RIG/rig.py" "$S" --build "$BUILD" --update "$UPDATE_BIN" --results "$T/results" > "$T/rig.log" 2>&1 ||
	{ cat "$T/rig.log" >&2; exit 1; }
grep -h '^bench:' "$T/results/out/01-bench/console.log"
echo "bench: accel $(cat "$BUILD/accel") (figures under tcg emulation are not those of the board)"
