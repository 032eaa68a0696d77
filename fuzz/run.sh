#!/bin/bash
# Builds the package fuzzer with clang and runs it for a bounded time (default
# 60 s, or $1 seconds) over a copy of the committed corpus. Fails on any
# finding (crash, sanitizer report, leak, time-out or memory limit).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-60}
BUILD=build/fuzz

cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp fuzz/corpus/* "$WORK/"
mkdir -p "$WORK/artifacts"
# Artifacts (the input of a finding) land in build/fuzz/artifacts for a look.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
set +e
"$BUILD/pkg_fuzz" "$WORK" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$WORK/artifacts/" 2>&1 |
    tail -n 40
STATUS=${PIPESTATUS[0]}
set -e
if [ "$STATUS" -ne 0 ] || [ -n "$(ls -A "$WORK/artifacts")" ]; then
    mkdir -p "$BUILD/artifacts"
    cp "$WORK"/artifacts/* "$BUILD/artifacts/" 2>/dev/null || true
    echo "fuzz: finding (status $STATUS); inputs in $BUILD/artifacts" >&2
    exit 1
fi
echo "fuzz: no finding in ${SECONDS_TO_RUN} s"
