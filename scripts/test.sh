#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: an optimised build, and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer; then once more under ThreadSanitizer, and the
# fuzz targets. Installs what it needs when missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
jobs=$(nproc)

# Each stage's time, printed at the end.
timings=()
stage_start=$SECONDS
stage_done() {
  timings+=("$(printf '%-10s %5d s' "$1" $((SECONDS - stage_start)))")
  stage_start=$SECONDS
}
trap 'echo; echo "Stage times:"; printf "  %s\n" "${timings[@]}"' EXIT

# The house format first: it fails in a second, before anything is built.
"$top/scripts/check-format.sh"
stage_done format

run_suite() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DBRELLIK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run_suite "$top/build/test-release" -DCMAKE_BUILD_TYPE=Release
stage_done release

# The Debian package of the optimised build, held to lintian's errors.
rm -f "$top"/build/test-release/brellik_*.deb
(cd "$top/build/test-release" && cpack -G DEB >/dev/null)
lintian --fail-on error "$top"/build/test-release/brellik_*.deb
stage_done package
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$top/build/test-sanitize" -DCMAKE_BUILD_TYPE=Debug -DBRELLIK_SANITIZE=address,undefined \
  -DBRELLIK_BUILD_BENCH=OFF
stage_done sanitize

# Threads: the window's worker, the write-behind and the pipelined encryption under
# ThreadSanitizer. The long scale and crash tests are left to the stages above. Qt is not built
# with the checker; tests/tsan.supp says what that hides.
cmake -S "$top" -B "$top/build/test-thread" -G Ninja -DBRELLIK_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRELLIK_SANITIZE=thread -DBRELLIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/test-thread" -j "$jobs"
# A test that starts a second program forks a threaded one; the checker then carries on.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$top/tests/tsan.supp" \
  ctest --test-dir "$top/build/test-thread" -j "$jobs" -LE 'scale|crash' --output-on-failure --timeout 600
stage_done thread

# Fuzzing: each fuzz target runs over its seed corpus for a bounded time, in a clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer of its own.
fuzz_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake -S "$top" -B "$top/build/test-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=$fuzz_flags" -DBRELLIK_FUZZ=ON -DBRELLIK_BUILD_UI=OFF -DBRELLIK_BUILD_TESTS=OFF \
  -DBRELLIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/test-fuzz" -j "$jobs" --target brellik_fuzz_records brellik_fuzz_vault_reader brellik_fuzz_extract_all \
  brellik_fuzz_strong_reader
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$top/build/test-fuzz" -j "$jobs" --output-on-failure
stage_done fuzz
