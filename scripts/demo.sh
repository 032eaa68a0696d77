#!/bin/bash
# The main job, shown on the device rig: builds the program and the rig, then
# runs "update -tftp 127.0.0.1 all" on the simulated recorder in the rig's VM
# (tests/rig/demo.sh).  The program runs only inside the VM, so nothing on
# this machine is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/native -G Ninja >/dev/null
cmake --build build/native -j"$(nproc)" --target update
exec tests/rig/demo.sh build/native/update build/native/tests/rig/rig
