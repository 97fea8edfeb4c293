#!/bin/bash
# Thumbnails of 12 MP camera JPEGs: `mirel-tool thumbs --jobs 1` and with its
# default (a job per core) against a per-file `djpeg -scale 1/8` loop and
# against `vipsthumbnail` over all files in one process, on the files with
# and without an EXIF thumbnail, and `--jobs 2` against `--jobs 1`; all in
# one run, median of several rounds.
#
#   bench/imaging-thumbs-vs-djpeg.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
#
# BUILD_DIR holds src/tool/mirel-tool (default build). The corpus is made
# with ../shared/bench/make-photo-corpus when missing (default
# /tmp/mirel-corpus, 100 files). vipsthumbnail (libvips-tools) is installed
# when missing; it serves only this comparison.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
corpus="${2:-/tmp/mirel-corpus}"
rounds="${3:-3}"
tool="$build/src/tool/mirel-tool"
[ -x "$tool" ] || { echo "no $tool: build the mirel-tool target first" >&2; exit 2; }
command -v djpeg >/dev/null || { echo "djpeg missing (apt-get install libjpeg-turbo-progs)" >&2; exit 2; }
if ! command -v vipsthumbnail >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends libvips-tools >/dev/null
fi
if [ "$(ls "$corpus"/*.jpg 2>/dev/null | wc -l)" -lt 100 ]; then
  "$root/../shared/bench/make-photo-corpus" "$corpus" 100
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/with" "$work/without" "$work/all"
# Even-numbered corpus files carry a 160x120 EXIF thumbnail.
for f in "$corpus"/IMG_*.jpg; do
  n=$(basename "$f" .jpg); n=$((10#${n#IMG_}))
  if [ $((n % 2)) -eq 0 ]; then ln -s "$f" "$work/with/"; else ln -s "$f" "$work/without/"; fi
  ln -s "$f" "$work/all/"
done
cat "$corpus"/IMG_*.jpg > /dev/null # warm the page cache

# Runs "$@" ROUNDS times; prints the median wall time and the CPU time
# (user + system, children included) of that run, in seconds.
median() {
  local runs=() r
  for _ in $(seq "$rounds"); do
    rm -rf "$work/out"; mkdir -p "$work/out"
    r=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
    runs+=("$(echo "$r" | awk '{printf "%.3f %.3f", $1, $2 + $3}')")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'
}
djpeg_loop() { for f in "$1"/*.jpg; do djpeg -scale 1/8 -outfile /dev/null "$f"; done; }
vips_all() { vipsthumbnail --size 80x67 -o "$work/out/%s.png" "$1"/*.jpg; }

ratio() { echo "scale=3; $1 / $2" | bc -l; }
wall() { echo "${1% *}"; }
cpu() { echo "${1#* }"; }
report() { # name files "wall cpu" "reference wall cpu"
  printf '%-40s %7.3f s wall %7.3f s cpu %6.1f files/s  wall ratio to djpeg loop %s\n' "$1" "$(wall "$3")" \
    "$(cpu "$3")" "$(echo "$2 / $(wall "$3")" | bc -l)" "$(ratio "$(wall "$3")" "$(wall "$4")")"
}

echo "corpus: $corpus, $(ls "$work/all" | wc -l) files; median of $rounds rounds; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
for set in without with; do
  n=$(ls "$work/$set" | wc -l)
  d=$(median djpeg_loop "$work/$set")
  m=$(median "$tool" thumbs --jobs 1 "$work/$set" "$work/out")
  a=$(median "$tool" thumbs "$work/$set" "$work/out")
  v=$(median vips_all "$work/$set")
  echo "-- $n files $set an EXIF thumbnail"
  report "djpeg -scale 1/8, one process per file" "$n" "$d" "$d"
  report "vipsthumbnail, one process" "$n" "$v" "$d"
  report "mirel-tool thumbs --jobs 1" "$n" "$m" "$d"
  report "mirel-tool thumbs (a job per core)" "$n" "$a" "$d"
  echo "   mirel-tool: $(ratio "$(wall "$d")" "$(wall "$m")")x as fast as the djpeg loop," \
    "$(ratio "$(wall "$v")" "$(wall "$m")")x as fast as vipsthumbnail (wall);" \
    "$(ratio "$(cpu "$d")" "$(cpu "$m")")x less CPU than the djpeg loop"
done
n=$(ls "$work/all" | wc -l)
j1=$(median "$tool" thumbs --jobs 1 "$work/all" "$work/out")
j2=$(median "$tool" thumbs --jobs 2 "$work/all" "$work/out")
echo "-- $n files, all"
report "mirel-tool thumbs --jobs 1" "$n" "$j1" "$j1"
report "mirel-tool thumbs --jobs 2" "$n" "$j2" "$j1"
echo "   --jobs 2 is $(ratio "$(wall "$j1")" "$(wall "$j2")")x as fast as --jobs 1 (wall); CPU $(cpu "$j1") s vs $(cpu "$j2") s"
