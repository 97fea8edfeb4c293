#!/bin/bash
# The shared thumbnail cache: thumbnails of a folder of 1,000 12 MP photos
# without EXIF thumbnails made by `mirel-tool thumbs --jobs 1 --cache`, on the
# first visit (empty cache: decode and write), on the second (the cache that
# visit wrote) and on a folder whose thumbnails another program wrote (a small
# Pillow script following the thumbnail standard), all in one run, median of
# several rounds.
#
#   bench/thumbnail-cache.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
#
# The 1,000 names are links to the corpus files without an EXIF thumbnail
# (the odd-numbered ones of ../shared/bench/make-photo-corpus, made into
# CORPUS_DIR when missing, default /tmp/mirel-corpus), so each has its own
# cache entry while the page cache holds the pictures once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
corpus="${2:-/tmp/mirel-corpus}"
rounds="${3:-3}"
tool="$build/src/tool/mirel-tool"
[ -x "$tool" ] || { echo "no $tool: build the mirel-tool target first" >&2; exit 2; }
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends python3-pil >/dev/null
fi
if [ "$(ls "$corpus"/*.jpg 2>/dev/null | wc -l)" -lt 100 ]; then
  "$root/../shared/bench/make-photo-corpus" "$corpus" 100
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos"
sources=()
for f in "$corpus"/IMG_*.jpg; do
  n=$(basename "$f" .jpg); n=$((10#${n#IMG_}))
  [ $((n % 2)) -eq 1 ] && sources+=("$f")
done
for i in $(seq 0 999); do
  ln -s "${sources[$((i % ${#sources[@]}))]}" "$(printf '%s/photos/P%04d.jpg' "$work" "$i")"
done
cat "${sources[@]}" > /dev/null # warm the page cache

# Seconds of one run of "$@".
timed() {
  local r
  r=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1 )
  echo "$r"
}
median() { sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'; }

cold=(); warm=(); foreign=()
for _ in $(seq "$rounds"); do
  rm -rf "$work/cache" "$work/out"
  cold+=("$(XDG_CACHE_HOME="$work/cache" timed "$tool" thumbs --jobs 1 --cache "$work/photos" "$work/out")")
  rm -rf "$work/out"
  warm+=("$(XDG_CACHE_HOME="$work/cache" timed "$tool" thumbs --jobs 1 --cache "$work/photos" "$work/out")")
done
count=$(ls "$work/cache/thumbnails/normal" | wc -l)

# Entries written by an independent writer, as a file manager would.
rm -rf "$work/cache"
/usr/bin/python3 - "$work/photos" "$work/cache/thumbnails/normal" <<'PY'
import hashlib, os, sys, urllib.parse
from PIL import Image, ImageOps, PngImagePlugin
src, out = sys.argv[1], sys.argv[2]
os.makedirs(out, mode=0o700, exist_ok=True)
for name in sorted(os.listdir(src)):
    path = os.path.join(os.path.abspath(src), name)
    uri = "file://" + urllib.parse.quote(path, safe="/!$&'()*+,=:@~")
    with Image.open(path) as im:
        im.draft("RGB", (128, 128))
        im = ImageOps.exif_transpose(im)
        im.thumbnail((128, 128))
        info = PngImagePlugin.PngInfo()
        info.add_text("Thumb::URI", uri)
        info.add_text("Thumb::MTime", str(int(os.stat(path).st_mtime)))
        im.save(os.path.join(out, hashlib.md5(uri.encode()).hexdigest() + ".png"), pnginfo=info)
PY
for _ in $(seq "$rounds"); do
  rm -rf "$work/out"
  foreign+=("$(XDG_CACHE_HOME="$work/cache" timed "$tool" thumbs --jobs 1 --cache "$work/photos" "$work/out")")
done

c=$(printf '%s\n' "${cold[@]}" | median)
w=$(printf '%s\n' "${warm[@]}" | median)
f=$(printf '%s\n' "${foreign[@]}" | median)
echo "1000 photos, $count cache entries written on the first visit; median of $rounds rounds"
printf 'first visit (decode + write cache)   %8.3f s\n' "$c"
printf 'second visit (own cache)             %8.3f s   %6.1fx faster\n' "$w" "$(echo "$c / $w" | bc -l)"
printf 'cache written by another program     %8.3f s   %6.2fx the second visit\n' "$f" "$(echo "$f / $w" | bc -l)"
