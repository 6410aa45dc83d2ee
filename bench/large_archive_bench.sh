#!/usr/bin/env bash
# An archive larger than 4 GiB: five 1 GiB files stored (-m0), then a few
# compressed entries behind the 4 GiB mark. Listed, tested and extracted;
# the totals and the extracted files are checked. Everything lives in a
# temporary directory that is removed afterwards (about 11 GiB at the
# peak). Run on demand:
#   bench/large_archive_bench.sh [path/to/zaq]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zaq="$(realpath "${1:-$here/../build/zaq}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

g++ -O2 -std=c++20 -I"$here/../include" "$here/tools/store_tree.cpp" -o store_tree
probe="$("$zaq" a PROBE 2>&1 || true)"
case "$probe" in *"not available"*) have_add=0 ;; *) have_add=1 ;; esac
rm -f PROBE*

measure() {
  local label="$1"
  shift
  local start end kb
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/time.txt" "$zaq" "$@" >"$work/out.txt" 2>&1 || true
  end=$(date +%s.%N)
  kb=$(tail -1 "$work/time.txt")
  awk -v l="$label" -v s="$start" -v e="$end" -v kb="$kb" -v b="$(stat -c %s "$work/BIG.ZAQ")" \
    'BEGIN { t = e - s; printf "%-8s %7.2f s  %7.1f MB/s of archive  peak %5.1f MiB\n", l, t, b / t / 1e6, kb / 1024 }'
}

# The small files that follow the big ones; they compress well.
mkdir -p TAIL
for k in 1 3; do python3 -c "import sys; sys.stdout.write(''.join('tail file $k, line %d\n' % i for i in range(2000)))" >"TAIL/T$k.TXT"; done
python3 -c "import sys; sys.stdout.write('x' * 60000)" >TAIL/T2.TXT

if [ "$have_add" = 1 ]; then
  mkdir -p BIG
  for k in 1 2 3 4 5; do head -c 1073741824 /dev/urandom >"BIG/PART$k.BIN"; done
  measure add-m0 a -m0 BIG BIG\\*.BIN
  measure add a BIG TAIL\\*.TXT
  rm -rf BIG
else
  ./store_tree big BIG.ZAQ 5 1024
  PYTHONPATH="$here/../tests/e2e/tools" python3 - <<'PY'
import os
from mkarc import archive
entries = [dict(name=f, dir='TAIL\\', data=open(os.path.join('TAIL', f), 'rb').read(),
                method='run' if f == 'T2.TXT' else 'flat')
           for f in sorted(os.listdir('TAIL'))]
open('BIG.ZAQ', 'ab').write(archive(entries))
PY
  echo "add      (not available in this build: archive written directly, tail entries flat-coded)"
fi
echo "archive  $(stat -c %s BIG.ZAQ) bytes"

measure list v BIG
tr -d '\r' <out.txt | sed -n '/^  Name/,$p'
measure test t -r BIG
grep -a -c "OK" out.txt | sed 's/^/test     entries OK: /'
grep -a "file(s)" out.txt | sed 's/^/test     /'
mkdir -p OUT
cd OUT
measure extract x ../BIG
cd ..
grep -a "file(s)" out.txt | sed 's/^/extract  /' || true
for k in 1 2 3; do cmp -s "TAIL/T$k.TXT" "OUT/TAIL/T$k.TXT" && echo "extract  TAIL\\T$k.TXT identical"; done
find OUT -name 'PART*.BIN' -printf 'extract  %P %s bytes\n' | sort
