#!/bin/sh
# Demo: a whole update of the simulated recorder by TFTP, shown live.
#   tests/rig/demo.sh PATH/TO/update [BUILDDIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${1:-}" ] || { echo "usage: $0 PATH/TO/update [BUILDDIR]" >&2; exit 2; }
build=${2:-$here/.build}
"$here/build.sh" "$build"
exec python3 "$here/rig.py" "$here/demo" --build "$build" --update "$1" --console -v
