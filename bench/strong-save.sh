#!/usr/bin/env bash
# Times small changes to a large strong vault through brellik-cli, in one run: adding a 1 KiB file
# and deleting it again, each beside a `list` of the same vault (whose time is the password hash),
# how much the vault grows for such an add, and a compaction beside a full save. Each figure is
# the median of three runs, each after a sync; it prints figures and ratios, never pass or fail.
# BASELINE_CLI, when set, names a brellik-cli whose strong saves rewrite the whole vault: its add
# of the same 1 KiB file to a vault of the same content is then the full save compared with.
# Usage: bench/strong-save.sh BUILD_DIR [SIZE_MIB=1024]
set -euo pipefail
build=$(cd "${1:?usage: bench/strong-save.sh BUILD_DIR [SIZE_MIB]}" && pwd)
size_mib=${2:-1024}
cli="$build/app/cli/brellik-cli"
[[ -x $cli ]] || { echo "strong-save: $cli not found; build the brellik-cli target first" >&2; exit 1; }
baseline=${BASELINE_CLI:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The vaults are copied back over each other on purpose: their rollback record stays here, not
# in the user's own.
export XDG_STATE_HOME="$work/state"

echo "benchmark password" > pw
b() { "$1" -q --password-file pw "${@:2}"; }

# measure PREP CMD...: runs PREP, syncs, times CMD with its output discarded; three times. Sets
# $secs to the median.
measure() {
  local prep=$1; shift
  local runs=()
  for _ in 1 2 3; do
    eval "$prep"
    sync
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>run.err || { echo "strong-save: failed: $*" >&2; cat run.err >&2; exit 1; }
    t1=$(date +%s.%N)
    runs+=("$(echo "$t1 - $t0" | bc -l)")
  done
  secs=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)
}
ratio() { echo "scale=3; $1 / $2" | bc -l; }
row() { printf '%-46s %9.3f %9.3f %7.3f  %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"; }
size() { stat -c %s "$1"; }

echo "Generating ${size_mib} MiB of content..." >&2
head -c $((size_mib * 1024 * 1024)) /dev/urandom > big.bin
head -c 1024 /dev/urandom > small.bin

measure "rm -f v.brl" b "$cli" add v.brl big.bin --strong; t_first=$secs
cp v.brl base.brl
measure "" b "$cli" list base.brl; t_list=$secs

measure "cp base.brl v.brl" b "$cli" add v.brl small.bin; t_add=$secs
cp v.brl added.brl
measure "cp added.brl v.brl" b "$cli" delete v.brl small.bin; t_delete=$secs
cp v.brl deleted.brl
b "$cli" list added.brl | grep -q small.bin || { echo "strong-save: the add did not list" >&2; exit 1; }
! b "$cli" list deleted.brl | grep -q small.bin || { echo "strong-save: the delete did not" >&2; exit 1; }

measure "cp deleted.brl v.brl" b "$cli" compact v.brl; t_compact=$secs
compacted=$(size v.brl)
b "$cli" verify v.brl >/dev/null
# The floor of any full rewrite: a durable copy that replaces the old file, as a safe save does.
measure "cp deleted.brl v.brl" sh -c 'cp v.brl new.brl && sync new.brl && mv new.brl v.brl && sync .'
t_copy=$secs

echo
echo "strong vault of one ${size_mib} MiB file, median of three, through brellik-cli"
printf '%-46s %9s %9s %7s  %s\n' operation seconds versus ratio target
row "add 1 KiB / list" "$t_add" "$t_list" "at most 1.5"
row "delete it again / list" "$t_delete" "$t_list" "at most 1.5"
row "compact / durable copy of the vault" "$t_compact" "$t_copy" ""
row "compact / first add of the ${size_mib} MiB file" "$t_compact" "$t_first" ""
if [[ -n $baseline ]]; then
  measure "rm -f old.brl" b "$baseline" add old.brl big.bin --strong
  cp old.brl oldbase.brl
  measure "cp oldbase.brl old.brl" b "$baseline" add old.brl small.bin; t_full=$secs
  row "compact / full save adding 1 KiB (BASELINE_CLI)" "$t_compact" "$t_full" "about 1"
fi
growth=$(( $(size added.brl) - $(size base.brl) ))
printf '\ngrowth of the vault: add 1 KiB %d bytes (target under 1048576), delete %d bytes\n' \
  "$growth" $(( $(size deleted.brl) - $(size added.brl) ))
printf 'sizes: after the first add %d, after add and delete %d, compacted %d\n' \
  "$(size base.brl)" "$(size deleted.brl)" "$compacted"
printf 'compaction %.1f MB/s of vault; list %.3f s\n' \
  "$(echo "$compacted / $t_compact / 1000000" | bc -l)" "$t_list"
