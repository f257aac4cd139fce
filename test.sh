#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Environment: BUILD_DIR (build folder), JOBS (parallel jobs; default: the CPUs this may use),
# ORDOVIK_WERROR=ON|OFF|AUTO (default AUTO: warnings are errors with GCC 12, the compiler of CI).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
JOBS=${JOBS:-$(nproc)}
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDOVIK_WERROR="${ORDOVIK_WERROR:-AUTO}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
