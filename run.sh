#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the given files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps"
BUILD=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
  exec "$BUILD/src/cli/ordovik" --help
fi
# Until the viewer exists: list the boxes of the given files.
exec "$BUILD/src/cli/ordovik" boxes -- "$@"
