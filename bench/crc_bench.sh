#!/bin/bash
# Package CRC benchmark: builds the library, writes a 256 MiB file (size in MiB
# as $1), and prints the CRC's throughput against plain 256 KiB reads of the
# same file (warm page cache for both), their ratio, and the peak memory while
# the file is verified. Exits non-zero when verifying takes 2 MiB or more above
# the idle size.
set -euo pipefail
cd "$(dirname "$0")/.."
MIB=${1:-256}
BUILD=build/bench

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target updengine -j"$(nproc)" >/dev/null
g++ -std=c++20 -O2 -Iinclude -Icommon -Iengine -Iflash bench/crc_bench.cpp "$BUILD/libupdengine.a" \
    "$BUILD/libupdflash.a" "$BUILD/libupdcommon.a" \
    $(pkg-config --libs libcurl mxml) -pthread -o "$BUILD/crc_bench"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/crcbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
head -c "$((MIB * 1024 * 1024))" /dev/urandom >"$WORK/Program.bin"
# One pass to bring the file into the page cache, then the measured run.
cat "$WORK/Program.bin" >/dev/null
"$BUILD/crc_bench" "$WORK/Program.bin"
