#!/usr/bin/env bash
# Times `zaq t` (decode and check, output discarded) over the corpus files
# packed as flat-coded and as stored entries. Run on demand:
#   bench/extract_bench.sh [path/to/zaq] [corpus dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zaq="$(realpath "${1:-$here/../build/zaq}")"
corpus="${2:-$here/../../shared/corpus/canterbury}"
[ -d "$corpus" ] || corpus="$here/../../../shared/corpus/canterbury"  # from a worktree under wt/
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$here/../tests/e2e/tools" python3 - "$corpus" "$work" <<'PY'
import os, sys
from mkarc import archive
corpus, work = sys.argv[1], sys.argv[2]
files = sorted(f for f in os.listdir(corpus) if os.path.isfile(os.path.join(corpus, f)))
for method in ('flat', 'stored'):
    entries = []
    for k, f in enumerate(files):
        data = open(os.path.join(corpus, f), 'rb').read()
        entries.append(dict(name='F%05d.BIN' % k, data=data, method=method))
    open(os.path.join(work, method.upper() + '.ZAQ'), 'wb').write(archive(entries))
PY

cd "$work"
for a in FLAT STORED; do
  bytes=$(stat -c %s "$a.ZAQ")
  start=$(date +%s.%N)
  "$zaq" t "$a" >/dev/null
  end=$(date +%s.%N)
  awk -v b="$bytes" -v s="$start" -v e="$end" -v n="$a" \
    'BEGIN { t = e - s; printf "%-6s %10d bytes  %.3f s  %.1f MB/s\n", n, b, t, b / t / 1e6 }'
done
