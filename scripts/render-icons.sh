#!/usr/bin/env bash
# Renders the committed PNG renditions of the icons (app/res/icons) from their SVG sources, so the
# window, the toolbar and the desktop show them on systems without Qt's SVG image plugin.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build/icons}
cmake -S "$top" -B "$build" -G Ninja -DBRELLIK_BUILD_TESTS=OFF -DBRELLIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target brellik-render-icons
render="$build/app/ui/brellik-render-icons"
res=$top/app/res
QT_QPA_PLATFORM=offscreen "$render" "$res/icons" 16,22,24,32,48,64,128,256 "$res/brellik.svg"
QT_QPA_PLATFORM=offscreen "$render" "$res/icons" 16,32 "$res"/icons/{new,open,save,extract,extract-all,delete,about}.svg
