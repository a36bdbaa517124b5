#!/usr/bin/env bash
# Times vault operations beside peer tools on the same data, in one run, and prints the ratios
# and the peak memory. Each figure is the median of three runs, each after a sync.
# Usage: bench/vault.sh BUILD_DIR [SIZE_MIB] [FILES]
set -euo pipefail
build=$(cd "${1:?usage: bench/vault.sh BUILD_DIR [SIZE_MIB] [FILES]}" && pwd)
size_mib=${2:-1024}
files=${3:-10000}
driver="$build/bench/brellik_bench_vault"
sevenzip=$(command -v 7zz || command -v 7z || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "benchmark password" > pw
key=000102030405060708090a0b0c0d0e0f

# measure PREP CMD...: runs PREP (cleaning up the previous output), syncs, times CMD; three
# times. Sets $secs (median) and $peak (MiB of the median run).
measure() {
  local prep=$1; shift
  local runs=()
  for _ in 1 2 3; do
    eval "$prep"
    sync
    local t0 t1
    t0=$(date +%s.%N)
    /usr/bin/time -f %M -o peak.kib "$@" >/dev/null 2>run.err || { cat run.err >&2; exit 1; }
    t1=$(date +%s.%N)
    runs+=("$(echo "$t1 - $t0" | bc -l) $(( $(cat peak.kib) / 1024 ))")
  done
  local mid
  mid=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)
  secs=${mid% *}
  peak=${mid#* }
}
row() { printf '%-44s %9.3f %9.3f %7.3f %9s\n' "$1" "$2" "$3" "$(echo "scale=3; $2 / $3" | bc -l)" "$4"; }

head -c $((size_mib * 1024 * 1024)) /dev/urandom > big.bin
head -c 1024 /dev/urandom > small.bin

printf '%-44s %9s %9s %7s %9s\n' operation brellik-s peer-s ratio peak-MiB
measure "rm -f big.enc" openssl enc -aes-128-cbc -K $key -iv $key -in big.bin -out big.enc; t_peer=$secs
measure "rm -f v.brl" "$driver" add v.brl big.bin pw
row "add ${size_mib} MiB to a new vault / openssl enc" "$secs" "$t_peer" "$peak"

cp v.brl base.brl
measure "rm -f copy.brl" sh -c 'cp base.brl copy.brl && sync copy.brl'; t_cp=$secs
measure "cp base.brl v.brl" "$driver" add v.brl small.bin pw; t_resave=$secs; p_resave=$peak
row "re-save after adding 1 KiB / cp+sync" "$t_resave" "$t_cp" "$p_resave"
# The same durable copy, replacing the old file as a save does (its blocks are freed too).
measure "cp base.brl v.brl" sh -c 'cp v.brl new.brl && sync new.brl && mv new.brl v.brl && sync .'
row "re-save after adding 1 KiB / cp+sync+mv" "$t_resave" "$secs" "$p_resave"
if [ -n "$sevenzip" ]; then
  "$sevenzip" a -mx=0 base.7z big.bin >/dev/null
  measure "cp base.7z arc.7z" "$sevenzip" u -mx=0 arc.7z small.bin
  row "re-save after adding 1 KiB / 7z update" "$t_resave" "$secs" "$p_resave"
fi

measure "rm -f big.dec" openssl enc -d -aes-128-cbc -K $key -iv $key -in big.enc -out big.dec; t_peer=$secs
measure "rm -f big.out" "$driver" extract base.brl 0 pw big.out
row "extract ${size_mib} MiB / openssl enc -d" "$secs" "$t_peer" "$peak"
cmp big.bin big.out

rm -f big.* v.brl base.* copy.brl arc.7z
mkdir tree
for i in $(seq 1 "$files"); do head -c 4096 /dev/urandom > "tree/f$i"; done
if [ -n "$sevenzip" ]; then
  measure "rm -f tree.7z" "$sevenzip" a -mx=0 -mhe=on -pbenchmark tree.7z tree; t_peer=$secs
  measure "rm -f t.brl" "$driver" add t.brl "$work/tree" pw
  row "add a folder of $files x 4 KiB / 7z a" "$secs" "$t_peer" "$peak"
  measure "rm -rf out7 && mkdir out7" "$sevenzip" x -pbenchmark -oout7 tree.7z; t_peer=$secs
  measure "rm -rf outb && mkdir outb" "$driver" extract-all t.brl outb pw
  row "extract all $files x 4 KiB / 7z x" "$secs" "$t_peer" "$peak"
  diff -r tree outb/tree >/dev/null && echo "extracted tree matches the original"
fi
