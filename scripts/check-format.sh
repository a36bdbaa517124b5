#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what .clang-format makes of it, naming
# each such file. With --fix it rewrites them in place instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

fix=false
[ "${1:-}" = --fix ] && fix=true

mapfile -t sources < <(find app framework lib tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if $fix; then
  clang-format -i "${sources[@]}"
  exit 0
fi

mapfile -t bad < <(printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -I{} \
  sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#sources[@]} files formatted"
