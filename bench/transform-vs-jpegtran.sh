#!/bin/bash
# Lossless turn of a 24 MP camera JPEG: `mirel-tool transform --rotate 90`
# (reads the file, turns it, patches EXIF, writes a temporary file, flushes
# it to disk and renames it over the original) against `jpegtran -copy all
# -rotate 90 -outfile` of the same file; median of several rounds, one run.
#
#   bench/transform-vs-jpegtran.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
#
# BUILD_DIR holds src/tool/mirel-tool (default build). The picture is made
# with ../shared/bench/make-photo-corpus when missing (default
# /tmp/mirel-corpus-24mp, one 6000x4000 file with an EXIF thumbnail).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
corpus="${2:-/tmp/mirel-corpus-24mp}"
rounds="${3:-7}"
tool="$build/src/tool/mirel-tool"
[ -x "$tool" ] || { echo "no $tool: build the mirel-tool target first" >&2; exit 2; }
command -v jpegtran >/dev/null || { echo "jpegtran missing (apt-get install libjpeg-turbo-progs)" >&2; exit 2; }
source="$corpus/IMG_0000.jpg"
[ -f "$source" ] || "$root/../shared/bench/make-photo-corpus" "$corpus" 1 6000x4000

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat "$source" > /dev/null # warm the page cache

# Runs "$@" ROUNDS times on a fresh copy; prints the median wall time.
median() {
  local runs=() r
  for _ in $(seq "$rounds"); do
    cp "$source" "$work/p.jpg"
    r=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1 )
    runs+=("$r")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'
}
ours() { "$tool" transform "$work/p.jpg" --rotate 90; }
theirs() { jpegtran -copy all -rotate 90 -outfile "$work/out.jpg" "$work/p.jpg"; }

echo "picture: $(identify -format '%wx%h' "$source" 2>/dev/null || echo '?'), $(stat -c %s "$source") bytes"
t_ours=$(median ours)
t_theirs=$(median theirs)
printf 'mirel-tool transform --rotate 90   %7.3f s\n' "$t_ours"
printf 'jpegtran -copy all -rotate 90     %7.3f s\n' "$t_theirs"
printf 'ratio (goal <= 1.2)               %7.3f\n' "$(echo "$t_ours / $t_theirs" | bc -l)"
