#!/usr/bin/env bash
# Compression benchmark, run on demand (not in CI):
#   bench/compress_bench.sh [build dir] [corpus dir]
# Per file of canterbury/ and calgary/ and in total: bits per byte,
# compression time and test time for zaq at -m5, -m1, -c, -1 and -2 and
# for gzip -9, bzip2 -9, xz -9e with a 64 KiB dictionary and zstd -19 with
# a 64 KiB window (those that are installed); then where zaq's bits go at
# -m5, and the stress inputs for linear time and peak memory.
# zaq runs as `zaq a` and `zaq t` when the add command compresses; else
# through bench/PackBench.cpp (the same engines over memory).
# Environment: SECTIONS="corpus breakdown stress" (default all), RUNS (the
# corpus times are each file's best of this many runs, default 3: single
# runs carry the machine's minute-to-minute speed), STRESS_MB (default
# "10 100"), STRESS_COPIES_MB (default "1 4"), STRESS_MEMORY_MB (default
# "1 100"; add 1000 for 1 GB).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build-bench}"
mkdir -p "$build" && build="$(cd "$build" && pwd)"  # the runs below change directory
corpus="${2:-$here/../../shared/corpus}"
[ -d "$corpus" ] || corpus="$here/../../../shared/corpus"  # from a worktree under wt/
if [ ! -d "$corpus/canterbury" ] || [ ! -d "$corpus/calgary" ]; then
  echo "no corpus at $corpus (give it as the second argument)" >&2
  exit 2
fi
sections="${SECTIONS:-corpus breakdown stress}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAQ_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target zaq zaq_pack_bench >/dev/null
zaq="$build/zaq"
driver="$build/zaq_pack_bench"

now() { date +%s.%N; }
runs="${RUNS:-3}"
# The smaller of a best time so far (empty for none) and t1 - t0.
best() { echo "${1:-x} $2 $3" | awk '{ t = $3 - $2; print ($1 == "x" || t < $1) ? t : $1 }'; }

# Does `zaq a` compress? A file of repeated text must come out smaller.
use_add=0
mkdir -p "$work/probe"
(cd "$work/probe" && for i in $(seq 200); do echo "the same line of text again"; done >TEXT.TXT &&
  "$zaq" a PROBE TEXT.TXT >/dev/null 2>&1 || true)
if [ -f "$work/probe/PROBE.ZAQ" ] && [ "$(stat -c %s "$work/probe/PROBE.ZAQ")" -lt 3000 ]; then use_add=1; fi

results="$work/results.tsv"  # corpus file method size packed ctime ttime
: >"$results"

zaq_run() {  # corpus file method-options...
  local c="$1" f="$2" name="$3"; shift 3
  local size packed t0 t1 t2 ct="" tt="" i
  size=$(stat -c %s "$f")
  for ((i = 0; i < runs; ++i)); do
    if [ "$use_add" = 1 ]; then
      local d="$work/a"; rm -rf "$d"; mkdir -p "$d"; cp "$f" "$d/IN"
      t0=$(now); (cd "$d" && "$zaq" a "$@" -p ARC IN >/dev/null); t1=$(now)
      (cd "$d" && "$zaq" t "$@" ARC >/dev/null); t2=$(now)
      # the entry's data: archive size less its header and path records
      packed=$(( $(stat -c %s "$d/ARC.ZAQ") - 28 ))
    else
      local c1 t1run
      read -r _ size packed c1 t1run < <("$driver" "$@" "$f")
      t0=0 t1=$c1 t2=$(echo "$c1 + $t1run" | bc)
    fi
    ct=$(best "$ct" "$t0" "$t1")
    tt=$(best "$tt" "$t1" "$t2")
  done
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$c" "$(basename "$f")" "$name" "$size" "$packed" "$ct" "$tt" >>"$results"
}

tool_run() {  # corpus file name ext compress-command... ; test command is "$tester"
  local c="$1" f="$2" name="$3" ext="$4"; shift 4
  local out="$work/out.$ext" t0 t1 t2 ct="" tt="" i
  for ((i = 0; i < runs; ++i)); do
    t0=$(now); "$@" <"$f" >"$out"; t1=$(now)
    $tester "$out" >/dev/null 2>&1; t2=$(now)
    ct=$(best "$ct" "$t0" "$t1")
    tt=$(best "$tt" "$t1" "$t2")
  done
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$c" "$(basename "$f")" "$name" "$(stat -c %s "$f")" "$(stat -c %s "$out")" \
    "$ct" "$tt" >>"$results"
}

methods=("-m5" "-m1" "-c" "-1" "-2")
corpus_files() { ls "$corpus/$1" | sort | sed "s|^|$corpus/$1/|"; }

if [[ " $sections " == *" corpus "* ]]; then
  for c in canterbury calgary; do
    for f in $(corpus_files "$c"); do
      for m in "${methods[@]}"; do
        if [ "$m" = "-m5" ]; then zaq_run "$c" "$f" "zaq$m"; else zaq_run "$c" "$f" "zaq$m" "$m"; fi
      done
      if command -v gzip >/dev/null; then tester="gzip -t"; tool_run "$c" "$f" "gzip-9" gz gzip -9 -c; fi
      if command -v bzip2 >/dev/null; then tester="bzip2 -t"; tool_run "$c" "$f" "bzip2-9" bz2 bzip2 -9 -c; fi
      if command -v xz >/dev/null; then tester="xz -t"; tool_run "$c" "$f" "xz-9e-64K" xz xz --lzma2=preset=9e,dict=64KiB -c; fi
      if command -v zstd >/dev/null; then tester="zstd -q -t"; tool_run "$c" "$f" "zstd-19-64K" zst zstd -q -19 --zstd=wlog=16 -c; fi
    done
  done
  echo "zaq measured through $([ "$use_add" = 1 ] && echo "zaq a / zaq t" || echo "the memory front end (bench/PackBench.cpp)")"
  for c in canterbury calgary; do
    for what in bpb compress test; do
      echo
      echo "$c: $([ $what = bpb ] && echo "bits per byte" || echo "$what time (s)")"
      awk -F'\t' -v c="$c" -v what="$what" '
        $1 == c {
          if (!($3 in seen)) { seen[$3] = 1; order[++m] = $3 }
          if (!($2 in fseen)) { fseen[$2] = 1; files[++n] = $2 }
          size[$2] = $4; packed[$2, $3] = $5; ct[$2, $3] = $6; tt[$2, $3] = $7
          tsize[$3] += $4; tpacked[$3] += $5; tct[$3] += $6; ttt[$3] += $7
        }
        function cell(f, k) {
          if (what == "bpb") return sprintf("%12.3f", 8 * packed[f, k] / (size[f] ? size[f] : 1))
          if (what == "compress") return sprintf("%12.3f", ct[f, k])
          return sprintf("%12.3f", tt[f, k])
        }
        END {
          printf "%-14s %9s", "file", "bytes"; for (k = 1; k <= m; k++) printf " %12s", order[k]; printf "\n"
          for (i = 1; i <= n; i++) {
            printf "%-14s %9d", files[i], size[files[i]]
            for (k = 1; k <= m; k++) printf " %s", cell(files[i], order[k]); printf "\n"
          }
          printf "%-14s %9d", "total", tsize[order[1]]
          for (k = 1; k <= m; k++) {
            o = order[k]
            if (what == "bpb") printf " %12.3f", 8 * tpacked[o] / tsize[o]
            else if (what == "compress") printf " %12.3f", tct[o]
            else printf " %12.3f", ttt[o]
          }
          printf "\n"
        }' "$results"
    done
  done
fi

if [[ " $sections " == *" breakdown "* ]]; then
  for c in canterbury calgary; do
    echo
    echo "$c: where zaq -m5 puts its bits (bits per input byte, all files; raw = the symbols' code lengths, before pair coding)"
    # shellcheck disable=SC2046
    "$driver" --breakdown $(corpus_files "$c") | awk '
      { size += $2; packed += $3
        for (k = 0; k < 4; k++) for (j = 0; j < 4; j++) v[k, j] += $(6 + 4 * k + j)
        head += $22; pad += $23 }
      END {
        split("tokens values extra_bits literals", name, " ")
        printf "%-14s %10s %10s %10s %10s %10s   %s\n", "sequence", "streams", "tables", "divisions", "total", "raw",
          "bytes: streams tables divisions"
        for (k = 0; k < 4; k++) {
          t = v[k, 0] + v[k, 1] + v[k, 2]; all += t
          printf "%-14s %10.3f %10.3f %10.3f %10.3f %10.3f   %d %d %d\n", name[k + 1], v[k, 0] / size, v[k, 1] / size,
            v[k, 2] / size, t / size, v[k, 3] / size, v[k, 0] / 8, v[k, 1] / 8, v[k, 2] / 8
        }
        printf "%-14s %10s %10s %10s %10.3f\n", "block_headers", "", "", "", head / size
        printf "%-14s %10s %10s %10s %10.3f\n", "padding", "", "", "", pad / size
        printf "%-14s %10s %10s %10s %10.3f   (%d of %d bytes)\n", "total", "", "", "", 8 * packed / size, packed, size
        if (all + head + pad != 8 * packed) printf "bits do not add up: %d counted of %d\n", all + head + pad, 8 * packed
      }'
    # The peers' totals, from the corpus section when it ran, else made here.
    if ! grep -q "^$c	[^	]*	\(xz\|zstd\)" "$results"; then
      for f in $(corpus_files "$c"); do
        if command -v xz >/dev/null; then
          printf '%s\t%s\txz-9e-64K\t%s\t%s\n' "$c" "$(basename "$f")" "$(stat -c %s "$f")" \
            "$(xz --lzma2=preset=9e,dict=64KiB -c <"$f" | wc -c)" >>"$results"
        fi
        if command -v zstd >/dev/null; then
          printf '%s\t%s\tzstd-19-64K\t%s\t%s\n' "$c" "$(basename "$f")" "$(stat -c %s "$f")" \
            "$(zstd -q -19 --zstd=wlog=16 -c <"$f" | wc -c)" >>"$results"
        fi
      done
    fi
    awk -F'\t' -v c="$c" '$1 == c && ($3 ~ /^(xz|zstd)/) { s[$3] += $4; p[$3] += $5 }
      END { for (k in s) printf "%-12s total %.3f bits per byte\n", k, 8 * p[k] / s[k] }' "$results" | sort
  done
fi

if [[ " $sections " == *" stress "* ]]; then
  declare -A stress_secs stress_peak
  stress_sizes=(${STRESS_MB:-10 100})
  echo
  echo "stress inputs at -m5: time (s) and peak resident size (KiB)"
  printf "%-8s %8s %12s %10s %10s\n" kind MB packed seconds peak_KiB
  for kind in one two random four copies; do
    sizes=("${stress_sizes[@]}")
    # The copies cost the match finder some ten microseconds a byte (its
    # searches cross every repeating stretch of the history between the
    # changed bytes): smaller sizes keep the run short.
    [ "$kind" = copies ] && sizes=(${STRESS_COPIES_MB:-1 4})
    for mb in "${sizes[@]}"; do
      line=$( { /usr/bin/time -f "TIME %M" "$driver" --stress "$kind" "$mb"; } 2>&1 )
      read -r _ size packed secs < <(echo "$line" | grep -v '^TIME')
      peak=$(echo "$line" | awk '/^TIME/ { print $2 }')
      stress_secs[$kind/$mb]=$secs
      stress_peak[$kind/$mb]=$peak
      printf "%-8s %8s %12s %10s %10s\n" "$kind" "$mb" "$packed" "$secs" "$peak"
    done
  done
  if [ ${#stress_sizes[@]} -ge 2 ]; then
    small="${stress_sizes[0]}" large="${stress_sizes[-1]}"
    echo
    for kind in one two random four copies; do
      [ "$kind" = copies ] && { sizes=(${STRESS_COPIES_MB:-1 4}); small="${sizes[0]}" large="${sizes[-1]}"; }
      awk -v k="$kind" -v a="${stress_secs[$kind/$small]}" -v b="${stress_secs[$kind/$large]}" -v s="$small" -v g="$large" \
        'BEGIN { r = (a > 0 ? b / a : 0); lim = 1.1 * g / s; printf "%-8s %s -> %s MB: %.1f times the time (limit %.1f) %s\n", k, s, g, r, lim, (r <= lim ? "ok" : "TOO SLOW") }'
    done
  fi
  echo
  echo "peak resident size (KiB) against input size, four-letter text"
  for mb in ${STRESS_MEMORY_MB:-1 100}; do
    # A size the table above ran already is not compressed again.
    peak="${stress_peak[four/$mb]:-}"
    [ -n "$peak" ] ||
      peak=$( { /usr/bin/time -f "TIME %M" "$driver" --stress four "$mb" >/dev/null; } 2>&1 | awk '/^TIME/ { print $2 }')
    printf "%8s MB %10s\n" "$mb" "$peak"
  done
fi
