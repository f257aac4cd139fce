#!/usr/bin/env bash
# Installs what is missing, builds, and runs the viewer.
#   ./run.sh                  the launcher and a viewer on the bundled demo line
#   ./run.sh FILE             the launcher and a viewer on FILE
#   ./run.sh FILE FILE...     the launcher with every file listed and a viewer on each
#   ./run.sh FILE SS N        save FILE as PNG frames of N traces at sound speed SS (m/s)
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) it saves PNG frames instead of
# opening windows: of FILE beside FILE, or of the demo line into $ORDOVIK_FRAMES_DIR
# (default /tmp/ordovik-frames), and prints where they are.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps"
BUILD=${BUILD_DIR:-$here/build}
# The same configuration as ./test.sh, so that the two share build/ without rebuilding.
cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDOVIK_WERROR="${ORDOVIK_WERROR:-AUTO}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null
viewer="$BUILD/src/gui/ordovik-viewer"

demo=""
for f in "$here"/data/demo/*.jp2; do [ -f "$f" ] && { demo="$f"; break; }; done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  if [ $# -eq 0 ]; then
    [ -n "$demo" ] || { echo "run.sh: no demo line in $here/data/demo" >&2; exit 1; }
    out=${ORDOVIK_FRAMES_DIR:-/tmp/ordovik-frames}
    mkdir -p "$out"
    # The frames are named after the file and lie beside it: a link in the output folder keeps
    # them out of the source tree.
    ln -sf "$demo" "$out/$(basename "$demo")"
    set -- "$out/$(basename "$demo")" 1500 1000
  elif [ $# -eq 1 ]; then
    set -- "$1" 1500 10000
  fi
  echo "run.sh: no display; saving PNG frames of $1 (sound speed $2 m/s, $3 traces per frame)" >&2
  status=0
  "$viewer" "$@" || status=$?
  if [ $status -eq 0 ]; then
    echo "run.sh: frames written beside $1 (in $(cd "$(dirname "$1")" && pwd))" >&2
  fi
  exit $status
fi

if [ $# -eq 0 ]; then
  [ -n "$demo" ] || { echo "run.sh: no demo line in $here/data/demo; opening an empty launcher" >&2; exec "$viewer"; }
  exec "$viewer" "$demo"
fi
if [ $# -gt 1 ] && [ -e "$2" ]; then
  exec "$viewer" --open "$@"
fi
exec "$viewer" "$@"
