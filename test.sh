#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   ./test.sh              the RelWithDebInfo build in build/
#   ./test.sh --sanitize   AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (no
#                          benchmarks; each test program runs as one test); any finding ends the
#                          program that made it and fails its test. Built with clang when it is
#                          installed (it compiles this build in a quarter less CPU time than GCC),
#                          else with GCC; CXX=g++ chooses GCC.
# Environment: BUILD_DIR (build folder), JOBS (parallel jobs; default: the CPUs this may use),
# ORDOVIK_WERROR=ON|OFF|AUTO (default AUTO: warnings are errors with GCC 12, the compiler of CI),
# ORDOVIK_DEBUG_INFO=OFF (the plain build without debug information: same code and warnings,
# about a third less compile time; CI sets it), ORDOVIK_UNITY=ON (unity builds: a
# whole build in much less time, slower rebuilds of one file; CI sets it).
set -euo pipefail
cd "$(dirname "$0")"
sanitize=0
case "${1:-}" in
  --sanitize) sanitize=1 ;;
  "") ;;
  *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
esac
scripts/install-deps
JOBS=${JOBS:-$(nproc)}
config=(-G Ninja -DORDOVIK_WERROR="${ORDOVIK_WERROR:-AUTO}" -DORDOVIK_UNITY="${ORDOVIK_UNITY:-OFF}")
if [ $sanitize -eq 1 ]; then
  BUILD=${BUILD_DIR:-build-asan}
  # Each test program runs whole, once: under the sanitizers a program takes 0.2-0.8 s to start,
  # which most single tests would otherwise spend more on than on their checks.
  config+=(-DCMAKE_BUILD_TYPE=Debug -DORDOVIK_SANITIZE=ON -DORDOVIK_BENCH=OFF
           -DORDOVIK_TESTS_PER_PROGRAM=ON)
  # Given every time, so the folder follows a change of CXX (CMake then starts it afresh).
  cxx=${CXX:-$(command -v clang++ || echo g++)}
  case "$cxx" in *clang++*) cc=${cxx%++} ;; *) cc=gcc ;; esac
  cc=${CC:-$cc}
  config+=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc")
  # The kill loops try 5 moments instead of 20: the sanitizers look at the same code paths, and
  # a kill round is three to four times slower under them; the plain pass tries them all.
  export ORDOVIK_SAVE_KILLS=${ORDOVIK_SAVE_KILLS:-5} ORDOVIK_KILL_ROUNDS=${ORDOVIK_KILL_ROUNDS:-5}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_init_order=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
else
  BUILD=${BUILD_DIR:-build}
  config+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  # Given every time: the build folder's cache keeps what the last run chose.
  flags="-O2 -g -DNDEBUG"
  [ "${ORDOVIK_DEBUG_INFO:-ON}" = OFF ] && flags="-O2 -DNDEBUG"
  config+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags")
fi
cmake -S . -B "$BUILD" "${config[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
