#!/usr/bin/env bash
# Many files: trees of 10,000 and 100,000 small files in nested
# directories are added (when the add command is available; otherwise the
# archive is written directly by bench/tools/store_tree), listed, tested
# and extracted. Prints files per second and peak memory per command, the
# growth from 10,000 to 100,000 files (target: at most 12 times the time),
# and the share of name-list handling in a profile of the 100,000-file test
# (target: under 5 %; needs perf). Run on demand:
#   bench/many_files_bench.sh [path/to/zaq] [counts...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zaq="$(realpath "${1:-$here/../build/zaq}")"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

g++ -O2 -std=c++20 -I"$here/../include" "$here/tools/store_tree.cpp" -o "$work/store_tree"
probe="$("$zaq" a "$work/PROBE" 2>&1 || true)"
case "$probe" in *"not available"*) have_add=0 ;; *) have_add=1 ;; esac
rm -f "$work"/PROBE*

# make_tree <dir> <files>: files of 100 to 400 bytes, 100 to a directory,
# ten directories D.../Sn/ per top-level directory.
make_tree() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for k in range(n):
    d = os.path.join(root, 'D%03d' % (k // 1000), 'S%d' % (k // 100 % 10))
    if k % 100 == 0:
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'F%05d.TXT' % k), 'w') as f:
        f.write(('line %d of a small file\n' % k) * (4 + k % 13))
PY
}

declare -A secs
# measure <label> <files> <dir> <args...>: time, peak memory, files/s.
measure() {
  local label="$1" files="$2" dir="$3"
  shift 3
  local out="$work/out.txt" tv="$work/time.txt"
  local start end t kb
  start=$(date +%s.%N)
  (cd "$dir" && /usr/bin/time -f "%M" -o "$tv" "$zaq" "$@" >"$out" 2>&1) || true
  end=$(date +%s.%N)
  t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  kb=$(tail -1 "$tv")
  local listed
  listed="$(grep -ao '[0-9]* file(s)' "$out" | tail -1 || true)"
  secs["$label/$files"]="$t"
  awk -v l="$label" -v n="$files" -v t="$t" -v kb="$kb" -v c="$listed" \
    'BEGIN { printf "%-8s %7d files  %7.3f s  %9.0f files/s  peak %6.1f MiB  (%s)\n", l, n, t, (t > 0 ? n / t : 0), kb / 1024, c }'
}

for n in "${counts[@]}"; do
  run="$work/run$n"
  mkdir -p "$run/src" "$run/out"
  make_tree "$run/src/TREE" "$n"
  if [ "$have_add" = 1 ]; then
    measure add "$n" "$run/src" a -r '..\ARCH'
  else
    "$work/store_tree" tree "$run/src" "$run/ARCH.ZAQ"
    echo "add      (not available in this build: archive written directly)"
  fi
  measure list "$n" "$run" v ARCH
  measure test "$n" "$run" t -r ARCH
  measure extract "$n" "$run/out" x ..\\ARCH
  if diff -r "$run/src/TREE" "$run/out/TREE" >/dev/null; then echo "extract  $n files: tree identical"; else echo "extract  $n files: TREE DIFFERS"; fi
  [ "$n" = "${counts[-1]}" ] || rm -rf "$run"
done

if [ ${#counts[@]} -ge 2 ]; then
  small="${counts[0]}" large="${counts[-1]}"
  for label in add list test extract; do
    [ -n "${secs[$label/$small]:-}" ] || continue
    awk -v l="$label" -v a="${secs[$label/$small]}" -v b="${secs[$label/$large]}" -v s="$small" -v g="$large" \
      'BEGIN { r = (a > 0 ? b / a : 0); lim = 12 * g / s / 10; printf "%-8s %d -> %d files: %.1f times the time (limit %.0f) %s\n", l, s, g, r, lim, (r <= lim ? "ok" : "TOO SLOW") }'
  done
fi

if command -v perf >/dev/null 2>&1; then
  n="${counts[-1]}"
  cmds=("test:t -r ARCH" "list:v ARCH")
  [ "$have_add" = 1 ] && cmds=('add:a -r ..\ARCH2' "${cmds[@]}")
  for entry in "${cmds[@]}"; do
    label="${entry%%:*}"
    read -r -a args <<<"${entry#*:}"
    dir="$work/run$n"
    [ "$label" = add ] && dir="$work/run$n/src"
    (cd "$dir" && perf record -q -F 4999 -o "$work/perf.data" "$zaq" "${args[@]}" >/dev/null 2>&1) || true
    perf report -q -i "$work/perf.data" --no-children --sort symbol 2>/dev/null |
      awk -v l="$label" -v n="$n" '
        /^ *[0-9.]+%/ { p = $1; sub("%", "", p); total += p
          if ($0 ~ /NameList|NameIndex|ListReader|ListOutAccess|SpillList|SelectEntries|NextSelectedEntry|OfferName|ReadsBackAs|SplitRecord/) mine += p }
        END { printf "profile  %-7s %d files: name-list handling %.2f %% of samples %s\n", l, n, mine, (mine < 5 ? "ok" : "OVER 5 %") }'
  done
fi
