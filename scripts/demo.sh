#!/bin/bash
# Builds the program and runs "update -version" inside its own mount and PID
# namespaces, with fresh tmpfs over the paths it writes, so that nothing on
# this machine is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/native -G Ninja >/dev/null
cmake --build build/native -j"$(nproc)" --target update
BIN=$(readlink -f build/native/update)
unshare --mount --pid --fork --mount-proc bash -c '
    set -e
    mount --make-rprivate /
    for d in /tmp /var /run; do mount -t tmpfs tmpfs "$d"; done
    mkdir -p /var/log
    cp "$1" /tmp/update
    exec /tmp/update -version
' demo "$BIN"
