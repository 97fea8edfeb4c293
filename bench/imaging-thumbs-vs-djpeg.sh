#!/bin/bash
# Thumbnails of 12 MP camera JPEGs: `mirel-tool thumbs --jobs 1` against a
# per-file `djpeg -scale 1/8` loop and against `vipsthumbnail` over all files
# in one process, on the files with and without an EXIF thumbnail, and
# `--jobs 2` against `--jobs 1`; all in one run, median of several rounds.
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

now() { date +%s.%N; }
# Runs "$@" ROUNDS times and prints the median wall time in seconds.
median() {
  local times=() t0 t1
  for _ in $(seq "$rounds"); do
    rm -rf "$work/out"; mkdir -p "$work/out"
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'
}
djpeg_loop() { for f in "$1"/*.jpg; do djpeg -scale 1/8 -outfile /dev/null "$f"; done; }
vips_all() { vipsthumbnail --size 80x67 -o "$work/out/%s.png" "$1"/*.jpg; }

ratio() { echo "scale=3; $1 / $2" | bc -l; }
report() { # name files seconds reference-seconds
  printf '%-44s %7.3f s  %6.1f files/s  ratio to djpeg loop %s\n' "$1" "$3" "$(echo "$2 / $3" | bc -l)" "$(ratio "$3" "$4")"
}

echo "corpus: $corpus, $(ls "$work/all" | wc -l) files; median of $rounds rounds; $(nproc) cores"
for set in without with; do
  n=$(ls "$work/$set" | wc -l)
  d=$(median djpeg_loop "$work/$set")
  m=$(median "$tool" thumbs --jobs 1 "$work/$set" "$work/out")
  v=$(median vips_all "$work/$set")
  echo "-- $n files $set an EXIF thumbnail"
  report "djpeg -scale 1/8, one process per file" "$n" "$d" "$d"
  report "vipsthumbnail, one process" "$n" "$v" "$d"
  report "mirel-tool thumbs --jobs 1" "$n" "$m" "$d"
  echo "   mirel-tool is $(ratio "$d" "$m")x as fast as the djpeg loop, $(ratio "$v" "$m")x as fast as vipsthumbnail"
done
n=$(ls "$work/all" | wc -l)
j1=$(median "$tool" thumbs --jobs 1 "$work/all" "$work/out")
j2=$(median "$tool" thumbs --jobs 2 "$work/all" "$work/out")
echo "-- $n files, all"
printf '%-44s %7.3f s\n' "mirel-tool thumbs --jobs 1" "$j1" "mirel-tool thumbs --jobs 2" "$j2"
echo "   --jobs 2 is $(ratio "$j1" "$j2")x as fast as --jobs 1"
