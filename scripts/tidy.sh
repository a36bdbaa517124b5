#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every C++ source of the project and fails
# on any finding. Usage: tidy.sh [FILE_REGEX] (default: all of app framework lib tests bench fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
cd "$top"
build=build/tidy
filter=${1:-"^$top/(app|framework|lib|tests|bench|fuzz)/"}

# A clang build tree, so the database holds clang's own flags; the fuzz targets are configured
# too (without their sanitizers) so their sources are in it. Only what moc writes is needed (the
# .moc files the sources include); CMake builds the libraries of those targets first.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBRELLIK_FUZZ=ON >/dev/null
mapfile -t autogen < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): .*/\1/p' | sort -u)
cmake --build "$build" --target "${autogen[@]}" >/dev/null

# A source built into several targets (the test kits) is listed once per target; clang-tidy
# would check it once per entry.
mkdir -p "$build/tidy-db"
python3 - "$build/compile_commands.json" "$build/tidy-db/compile_commands.json" <<'EOF'
import json, sys
seen, unique = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        unique.append(entry)
json.dump(unique, open(sys.argv[2], "w"), indent=1)
EOF

# run-clang-tidy colours its output even into a file.
run-clang-tidy -quiet -p "$build/tidy-db" -j "$(nproc)" "$filter" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$build/tidy.log" || {
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$build/tidy.log" | sort -u >&2
  echo "clang-tidy found the above (full output in $build/tidy.log)" >&2
  exit 1
}
echo "tidy: no findings"
