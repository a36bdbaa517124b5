#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: an optimised build, and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what it needs when missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DBRELLIK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run_suite "$top/build/test-release" -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$top/build/test-sanitize" -DCMAKE_BUILD_TYPE=Debug -DBRELLIK_SANITIZE=address,undefined \
  -DBRELLIK_BUILD_BENCH=OFF
