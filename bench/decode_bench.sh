#!/usr/bin/env bash
# Decoding speed of `zaq t` against `xz -d` (64 KiB dictionary), `gzip -d`
# and, where installed, `zstd -d` (-19, 64 KiB window) on the same files,
# printed side by side. Run on demand:
#   bench/decode_bench.sh [build dir] [runs]
# Two file sets: the corpora in ../shared/corpus, and about 25 MB of mixed
# text (headers) and binaries (shared libraries) taken from this system.
# Each set is packed in the default, -1 and -2 variants by `zaq a` (or,
# with ZAQ_BENCH_PACKER=test, by zaq_bench_archive: a greedy parse over
# the independent test encoder; configure the build with -DZAQ_BENCH=ON).
# Every figure is MB/s of decoded output, the best of `runs` runs
# (default 5); below each set its packed size and the peak resident size
# (zaq: testing the whole archive; the peers: the set's largest file).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-5}"
zaq="$build/zaq"
packer="${ZAQ_BENCH_PACKER:-zaq}"
if [ "$packer" != zaq ] && [ ! -x "$build/zaq_bench_archive" ]; then
  echo "no $build/zaq_bench_archive: configure with -DZAQ_BENCH=ON, or set ZAQ_BENCH_PACKER=zaq" >&2
  exit 2
fi
corpus="${ZAQ_CORPUS:-$here/../../shared/corpus}"
[ -d "$corpus" ] || corpus="$here/../../../shared/corpus"  # from a worktree under wt/
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Copies files into $work/$1 under 8.3 names until about $2 bytes (0: all).
collect() {
  local dir="$work/$1" limit="$2" total=0 k=0 f size
  shift 2
  mkdir -p "$dir"
  while IFS= read -r f; do
    size=$(stat -L -c %s "$f")
    [ "$size" -gt 0 ] || continue
    if [ "$limit" -gt 0 ] && [ $((total + size)) -gt "$limit" ]; then
      if [ $((total + 200000)) -gt "$limit" ]; then break; else continue; fi
    fi
    k=$((k + 1))
    cp -L "$f" "$dir/$(printf 'F%05d.BIN' "$k")"
    total=$((total + size))
  done < <("$@")
}
collect corpus 0 bash -c "find '$corpus' -type f ! -name README.md | sort"
collect mixed 12500000 bash -c "find /usr/include -type f -name '*.h' | sort"
collect mixed_bin 12500000 bash -c "find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort"
(cd "$work/mixed_bin" && for f in *.BIN; do mv "$f" "../mixed/B${f#F}"; done)
rmdir "$work/mixed_bin"
cd "$work"

# Best wall time of a command over $runs runs, in seconds.
best() {
  local t0 t1 t min=""
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$min" ] || [ "$(echo "$t < $min" | bc -l)" = 1 ]; then min=$t; fi
  done
  echo "$min"
}

rate() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%8.1f", b / t / 1e6 }'; }
# Peak resident size of a command, in KiB.
peak() {
  local f
  f=$(mktemp)
  /usr/bin/time -o "$f" -f "%M" "$@" >/dev/null 2>&1 || true
  printf '%8d' "$(tail -1 "$f")"
  rm -f "$f"
}
have_zstd=0
command -v zstd >/dev/null && have_zstd=1

printf '%-8s %10s | %-8s %-8s %-8s | %-8s %-8s %-8s  (MB/s of output, packer: %s)\n' \
  set bytes zaq zaq-1 zaq-2 xz-64K gzip "$([ $have_zstd = 1 ] && echo zstd-64K)" "$packer"
for set in corpus mixed; do
  dir="$work/$set"
  bytes=$(cat "$dir"/*.BIN | wc -c)
  line=$(printf '%-8s %10d |' "$set" "$bytes")
  sizes=$(printf '%-8s %10s |' "" "packed MB")
  peaks=$(printf '%-8s %10s |' "" "peak KiB")
  for variant in "" -1 -2; do
    # Archives are named in 8.3 form and used from the work directory.
    arc="$(echo "${set:0:1}" | tr a-z A-Z)${variant:1}0.ZAQ"
    if [ "$packer" = zaq ]; then
      (cd "$dir" && "$zaq" a $variant "$arc" '*.BIN' >/dev/null && mv "$arc" "$work/")
    else
      "$build/zaq_bench_archive" "${variant:1}" "$work/$arc" "$dir"/*.BIN 2>/dev/null
    fi
    # The test encoder leaves out the bytes after each file's last match, so
    # the output size is taken from what `zaq t` checks.
    report=$("$zaq" t $variant "$arc" | tr -d '\r')
    out=$(echo "$report" | awk '/^Testing/ { n += $3 } END { print n + 0 }')
    if [ "$(echo "$report" | grep -c '^Testing')" != "$(echo "$report" | grep -c '^Testing.*OK$')" ] ||
      [ "$out" = 0 ]; then
      echo "zaq t $variant $set: not every entry tested OK" >&2
      exit 1
    fi
    line+=$(rate "$out" "$(best "$zaq" t $variant "$arc")")" "
    sizes+=$(rate "$(stat -c %s "$arc")" 1)" "
    peaks+=$(peak "$zaq" t $variant "$arc")" "
  done
  mkdir -p "$work/$set.xz" "$work/$set.gz" "$work/$set.zst"
  for f in "$dir"/*.BIN; do
    xz -k -c --lzma2=preset=6,dict=64KiB "$f" >"$work/$set.xz/$(basename "$f").xz"
    gzip -6 -c "$f" >"$work/$set.gz/$(basename "$f").gz"
    [ $have_zstd = 0 ] || zstd -q -19 --zstd=wlog=16 -c "$f" >"$work/$set.zst/$(basename "$f").zst"
  done
  line+="| "$(rate "$bytes" "$(best sh -c "xz -dc '$work/$set.xz'/*.xz >/dev/null")")" "
  line+=$(rate "$bytes" "$(best sh -c "gzip -dc '$work/$set.gz'/*.gz >/dev/null")")" "
  sizes+="| "$(rate "$(cat "$work/$set.xz"/*.xz | wc -c)" 1)" "$(rate "$(cat "$work/$set.gz"/*.gz | wc -c)" 1)" "
  # The peers' peak for one file of the set at a time (the largest).
  big=$(ls -S "$dir"/*.BIN | sed -n 1p)
  peaks+="| "$(peak xz -dc "$work/$set.xz/$(basename "$big").xz")" "$(peak gzip -dc "$work/$set.gz/$(basename "$big").gz")" "
  if [ $have_zstd = 1 ]; then
    line+=$(rate "$bytes" "$(best sh -c "zstd -q -dc '$work/$set.zst'/*.zst >/dev/null")")
    sizes+=$(rate "$(cat "$work/$set.zst"/*.zst | wc -c)" 1)
    peaks+=$(peak zstd -q -dc "$work/$set.zst/$(basename "$big").zst")
  fi
  echo "$line"
  echo "$sizes"
  echo "$peaks"
done
