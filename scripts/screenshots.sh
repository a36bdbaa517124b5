#!/usr/bin/env bash
# Writes the documentation's screenshots (main window, password prompt, hash tool) into
# docs/screenshots/, running the program's windows on a virtual X display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build/screenshots}
out=$top/docs/screenshots

command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (Debian package xvfb)" >&2; exit 1; }
cmake -S "$top" -B "$build" -G Ninja -DBRELLIK_BUILD_UI=ON -DBRELLIK_BUILD_TESTS=ON -DBRELLIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target brellik-screenshots
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/ui/brellik-screenshots" "$out"
