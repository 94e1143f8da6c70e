#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
flags=(-DVOLTRIX_SANITIZE=OFF)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-asan
  flags=(-DVOLTRIX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVOLTRIX_BENCH=OFF)
fi
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"
export ALSOFT_DRIVERS=null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
# Render tests need a display: start a private Xvfb unless one is given.
if [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$display"
  sleep 1
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
