#!/usr/bin/env bash
# Builds the program (installing what it needs when missing) and starts it with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRELLIK_BUILD_TESTS=OFF -DBRELLIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/release"
if [ -x "$top/build/release/app/ui/Brellik" ]; then
  exec "$top/build/release/app/ui/Brellik" "$@"
fi
echo "Built everything; the windowed program is not part of this build yet." >&2
