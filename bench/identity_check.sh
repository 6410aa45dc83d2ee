#!/usr/bin/env bash
# Byte-identity check of the compressor, run on demand around changes that
# must not alter its output (speed work):
#   bench/identity_check.sh [build dir] [manifest file]
# Builds zaq (Release), adds every file of the canterbury and calgary
# corpora and a few generated inputs with `zaq a` under a set of option
# combinations, and writes one manifest line per archive: options, file,
# sha256 of the archive, sha256 of the console text (which shows the trial
# sizes). The files get a fixed time so that the archives are reproducible.
# The last line printed is one sha256 over the manifest: compare it before
# and after a change (diff the manifests to see which cases moved).
# Environment: JOBS (parallel runs, default 6), CORPUS (corpus dir),
# OPTIONS (the option sets, separated by ";").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build-identity}"
manifest="${2:-}"
corpus="${CORPUS:-$here/../../shared/corpus}"
[ -d "$corpus/canterbury" ] || corpus=/work/shared/corpus
[ -d "$corpus/canterbury" ] && [ -d "$corpus/calgary" ] || { echo "no corpus in $corpus" >&2; exit 1; }
jobs="${JOBS:-6}"
options="${OPTIONS:--m5;-m1;-m3;-c;-1;-2;-28;-0;-hc64;-e100;-h52}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target zaq >/dev/null 2>&1
zaq="$build/zaq"

# Generated inputs of 300 KB that stress the match finder: one byte, a
# two-byte pattern, random bytes (a fixed xorshift), four-letter text.
gen="$work/gen"
mkdir -p "$gen"
perl -e 'print "a" x 300000' >"$gen/one"
perl -e 'print "ab" x 150000' >"$gen/two"
perl -e '
  my ($x, $out) = (88172645463325252, "");
  for (1 .. 300000) {
    $x ^= ($x << 13) & 0xFFFFFFFFFFFFFFFF; $x ^= $x >> 7; $x ^= ($x << 17) & 0xFFFFFFFFFFFFFFFF;
    $out .= chr($x & 255);
  }
  print $out' >"$gen/random"
perl -e '
  my ($x, $out) = (2463534242, "");
  for (1 .. 300000) {
    $x = ($x * 1103515245 + 12345) & 0x7FFFFFFF;
    $out .= substr("ACGT", ($x >> 16) & 3, 1);
  }
  print $out' >"$gen/four"

files=()
for c in canterbury calgary; do
  for f in $(ls "$corpus/$c" | sort); do files+=("$corpus/$c/$f"); done
done
for f in one two random four; do files+=("$gen/$f"); done

# One case: a directory of its own, the input as IN with a fixed time.
run_case() {  # index options file
  local d="$work/case$1" opts="$2" f="$3"
  mkdir -p "$d"
  cp "$f" "$d/IN"
  touch -d '2001-02-03 04:05:06' "$d/IN"
  # shellcheck disable=SC2086
  (cd "$d" && "$zaq" a $opts -p ARC IN >console.txt 2>&1)
  local arc con
  arc=$( [ -f "$d/ARC.ZAQ" ] && sha256sum <"$d/ARC.ZAQ" | cut -c1-64 || echo missing)
  con=$(sha256sum <"$d/console.txt" | cut -c1-64)
  printf '%s\t%s\t%s\t%s\n' "$opts" "${f#"$corpus/"}" "$arc" "$con" >"$d.line"
  rm -rf "$d"
}
export -f run_case
export work zaq corpus

i=0
cases="$work/cases"
: >"$cases"
IFS=';' read -r -a optlist <<<"$options"
for o in "${optlist[@]}"; do
  for f in "${files[@]}"; do
    i=$((i + 1))
    printf '%s\0%s\0%s\0' "$i" "$o" "$f" >>"$cases"
  done
done
xargs -0 -n3 -P"$jobs" bash -c 'run_case "$@"' _ <"$cases"

out="$work/manifest"
for n in $(seq "$i"); do cat "$work/case$n.line"; done | sed "s|$work/gen/|gen/|" >"$out"
[ -n "$manifest" ] && cp "$out" "$manifest"
echo "cases: $i"
sha256sum <"$out" | cut -c1-64
