#!/usr/bin/env bash
# Times a vault mounted as a folder (brellik-cli mount), for each format, in one run: how soon a
# mount of a vault of many entries is ready beside the password hash alone; random 4 KiB reads
# of a large file through it (median, 99th percentile, slowest); and a whole sequential read of
# a file through it beside `brellik-cli extract -o -` of it and a read of the same plaintext
# through a plain FUSE passthrough (`bindfs -r`), with the ratio to the slower of the two. Each
# time is the median of three, each mount fresh.
# Usage: bench/mount.sh BUILD_DIR
#   sizes in the environment: ENTRIES (100000), RANDOM_MIB (256), READS (10000), SEQ_MIB (1024),
#   FORMATS ("classic strong")
# Needs /dev/fuse, fusermount3 (fuse3) and bindfs.
set -euo pipefail

build=$(cd "${1:?usage: bench/mount.sh BUILD_DIR}" && pwd)
entries=${ENTRIES:-100000}
random_mib=${RANDOM_MIB:-256}
reads=${READS:-10000}
seq_mib=${SEQ_MIB:-1024}
formats=${FORMATS:-classic strong}

cli="$build/app/cli/brellik-cli"
reader="$build/bench/brellik_bench_mount_reads"
for tool in "$cli" "$reader"; do
  [[ -x $tool ]] || { echo "mount.sh: $tool not found; build the benchmarks first" >&2; exit 1; }
done
for tool in fusermount3 bindfs mountpoint; do
  command -v "$tool" >/dev/null || { echo "mount.sh: $tool not found" >&2; exit 1; }
done
[[ -e /dev/fuse ]] || { echo "mount.sh: /dev/fuse is absent" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  for m in "$work"/mnt "$work"/plainmnt; do
    mountpoint -q "$m" 2>/dev/null && fusermount3 -u -z "$m"
  done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mkdir mnt plainmnt plain
echo "benchmark password" > pw
b() { "$cli" -q --password-file pw "$@"; }

now() { date +%s.%N; }
median() { sort -n | sed -n 2p; }
ratio() { echo "scale=3; $1 / $2" | bc -l; }

# unmount DIR: unmounts and waits until the mount is gone.
unmount() {
  fusermount3 -u "$1"
  for _ in $(seq 1 500); do mountpoint -q "$1" || return 0; sleep 0.01; done
  echo "mount.sh: $1 is still mounted" >&2
  exit 1
}

# timed_mount VAULT: mounts VAULT on mnt and prints the seconds until the command returned with
# the tree in place.
timed_mount() {
  local t0 t1
  t0=$(now)
  b mount "$1" mnt
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

# read_seconds FILE: reads FILE whole in 1 MiB pieces and prints the seconds.
read_seconds() {
  local t0 t1
  t0=$(now)
  dd if="$1" of=/dev/null bs=1M status=none
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

echo "Generating a tree of $entries files, a ${random_mib} MiB and a ${seq_mib} MiB file..." >&2
mkdir tree
left=$entries
folder=0
while [ "$left" -gt 0 ]; do
  count=$((left < 1000 ? left : 1000))
  mkdir "tree/d$folder"
  head -c "$count" /dev/urandom > piece.raw
  split -a 4 -d -b 1 piece.raw "tree/d$folder/f"
  left=$((left - count))
  folder=$((folder + 1))
done
rm piece.raw
head -c $((random_mib * 1024 * 1024)) /dev/urandom > random.bin
head -c $((seq_mib * 1024 * 1024)) /dev/urandom > plain/seq.bin
head -c 16 /dev/urandom > one.bin

for format in $formats; do
  strong=()
  [ "$format" = strong ] && strong=(--strong)
  echo "== $format format" 
  b add one.brl one.bin "${strong[@]}"
  b add tree.brl tree "${strong[@]}"
  b add random.brl random.bin "${strong[@]}"
  b add seq.brl plain/seq.bin "${strong[@]}"

  # Ready: the mount returns once the tree shows; the open of a one-file vault is the password
  # hash and next to nothing else.
  t_hash=$(for _ in 1 2 3; do t0=$(now); b list one.brl >/dev/null; t1=$(now); echo "$t1 - $t0" | bc -l; done | median)
  t_ready=$(for _ in 1 2 3; do timed_mount tree.brl; unmount mnt; done | median)
  timed_mount tree.brl >/dev/null
  shown=$(find mnt -type f | wc -l)
  unmount mnt
  [ "$shown" -eq "$entries" ] || { echo "mount.sh: the mount shows $shown files, not $entries" >&2; exit 1; }
  printf 'mount of %d entries ready  %8.3f s   password hash (open of one file) %8.3f s   target %.3f s\n' \
    "$entries" "$t_ready" "$t_hash" "$(echo "$t_hash + 0.5" | bc -l)"

  # Random reads, each of a fresh mount.
  timed_mount random.brl >/dev/null
  cmp random.bin mnt/random.bin
  unmount mnt
  timed_mount random.brl >/dev/null
  read -r p50 p99 worst < <("$reader" mnt/random.bin "$reads")
  unmount mnt
  printf 'random 4 KiB reads of %d MiB  median %.3f ms   99th percentile %.3f ms (target < 2)   slowest %.3f ms\n' \
    "$random_mib" "$p50" "$p99" "$worst"

  # Sequential: the mount against extract -o - and a bare FUSE passthrough of the plaintext,
  # which is read once beforehand so that it comes from memory as the vault does.
  timed_mount seq.brl >/dev/null
  cmp plain/seq.bin mnt/seq.bin
  unmount mnt
  cat plain/seq.bin seq.brl >/dev/null
  t_mount=$(for _ in 1 2 3; do timed_mount seq.brl >/dev/null; read_seconds mnt/seq.bin; unmount mnt; done | median)
  t_extract=$(for _ in 1 2 3; do t0=$(now); b extract seq.brl seq.bin -o - >/dev/null; t1=$(now); echo "$t1 - $t0" | bc -l; done | median)
  t_bindfs=$(for _ in 1 2 3; do bindfs -r plain plainmnt; read_seconds plainmnt/seq.bin; unmount plainmnt; done | median)
  slower=$(echo "if ($t_extract > $t_bindfs) $t_extract else $t_bindfs" | bc -l)
  printf 'sequential read of %d MiB  mount %.3f s   extract -o - %.3f s   bindfs -r %.3f s   ratio %.3f (target <= 1.5)\n' \
    "$seq_mib" "$t_mount" "$t_extract" "$t_bindfs" "$(ratio "$t_mount" "$slower")"
  rm -f one.brl tree.brl random.brl seq.brl
done
