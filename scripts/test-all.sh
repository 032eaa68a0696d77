#!/bin/bash
# Builds everything and runs every test: the native build (unit, namespace and
# device-rig tests in a VM), the unit tests under ASan+UBSan and under TSan, and the
# armhf build with its unit tests under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

scripts/install-deps.sh

echo "== native build and tests"
cmake -S . -B build/native -G Ninja >/dev/null
cmake --build build/native -j"$JOBS"
# The device rig must run here: a missing rig set-up fails instead of skipping.
RIG_REQUIRED=1 ctest --test-dir build/native -j"$JOBS" --output-on-failure

echo "== unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DUPDATE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/asan -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -L unit -j"$JOBS" --output-on-failure

echo "== unit tests with ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DUPDATE_SANITIZE_THREAD=ON >/dev/null
cmake --build build/tsan -j"$JOBS"
ctest --test-dir build/tsan -L unit -j"$JOBS" --output-on-failure

echo "== armhf cross build, unit tests under qemu-arm"
cmake -S . -B build/armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake >/dev/null
cmake --build build/armhf -j"$JOBS"
ctest --test-dir build/armhf -L unit -j"$JOBS" --output-on-failure

echo "== package reader under libFuzzer (bounded)"
bash fuzz/run.sh 60
