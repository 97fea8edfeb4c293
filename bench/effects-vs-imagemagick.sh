#!/bin/bash
# Times ImageMagick's -negate, -colorspace gray and -morphology Convolve
# Square:1 on a 12-megapixel picture against ReverseColor, GrayScale and
# BlurSoft (from bench_effects) in the same run, beside the two references
# of bench_effects (the byte-inverting loop and the naive 3x3 box blur).
#
# ImageMagick's time for an operation is the CPU time (user + sys) of
# `convert IN OP... OUT` minus that of `convert IN OUT`, the best of several
# runs, divided by the number of times OP is repeated in the command (the
# fast -negate is repeated so that it stands out of the time to read and
# write the file); it runs once with one thread and once with its default
# thread count. Our figures are the CPU
# times of bench_effects on a picture of the same size.
#
# Usage: bench/effects-vs-imagemagick.sh [BUILD_DIR] [RUNS]
set -euo pipefail

build=${1:-build}
runs=${2:-5}
bench="$build/bench/bench_effects"
[ -x "$bench" ] || { echo "no $bench; build the bench_effects target first" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 4000x3000 gradient:navy-orange -attenuate 0.3 +noise Uniform -depth 8 "$tmp/in.ppm"

# Best CPU seconds (user + sys) of one convert command over $runs runs.
best_cpu() {
    local best="" t
    for _ in $(seq "$runs"); do
        t=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f" % (r.ru_utime + r.ru_stime))' convert "$tmp/in.ppm" "$@" -depth 8 "$tmp/out.ppm")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}

declare -A im
for threads in 1 default; do
    if [ "$threads" = 1 ]; then export MAGICK_THREAD_LIMIT=1; else unset MAGICK_THREAD_LIMIT; fi
    base=$(best_cpu)
    negate=()
    for _ in $(seq 20); do negate+=(-negate); done
    im[negate,$threads]=$(awk -v a="$(best_cpu "${negate[@]}")" -v b="$base" 'BEGIN { printf "%.2f", (a - b) * 1000 / 20 }')
    im[gray,$threads]=$(awk -v a="$(best_cpu -colorspace gray)" -v b="$base" 'BEGIN { printf "%.2f", (a - b) * 1000 }')
    im[blur,$threads]=$(awk -v a="$(best_cpu -morphology Convolve Square:1 -morphology Convolve Square:1)" \
        -v b="$base" 'BEGIN { printf "%.2f", (a - b) * 1000 / 2 }')
    im[base,$threads]=$(awk -v b="$base" 'BEGIN { printf "%.2f", b * 1000 }')
done

# bench_effects in CSV: name,iterations,real_time,cpu_time,time_unit,...
"$bench" --benchmark_filter='Reference_|BM_ReverseColor|BM_GrayScale|BM_BlurSoft' --benchmark_format=csv \
    2>/dev/null | grep '^"BM_' | tr -d '"' | awk -F, '{ sub(/\/.*/, "", $1); print $1, $4 }' >"$tmp/ours.txt"
ours() { awk -v n="$1" '$1 == n { printf "%.2f", $2 }' "$tmp/ours.txt"; }

invert=$(ours BM_Reference_InvertLoop)
blur=$(ours BM_Reference_NaiveBoxBlur)
mp=12
echo "12-megapixel picture, CPU milliseconds per run (per megapixel in brackets)"
echo "ImageMagick read+write alone: ${im[base,1]} ms (1 thread), ${im[base,default]} ms (default threads)"
printf '%-14s %18s %18s %22s %22s %12s\n' operation mirel reference "ImageMagick 1 thread" "ImageMagick default" "IM1/mirel"
row() {
    local name=$1 mine=$2 ref=$3 key=$4
    printf '%-14s %9.2f (%5.3f) %9.2f (%5.3f) %13.2f (%5.3f) %13.2f (%5.3f) %12.1f\n' "$name" \
        "$mine" "$(awk -v a="$mine" -v m=$mp 'BEGIN { print a / m }')" \
        "$ref" "$(awk -v a="$ref" -v m=$mp 'BEGIN { print a / m }')" \
        "${im[$key,1]}" "$(awk -v a="${im[$key,1]}" -v m=$mp 'BEGIN { print a / m }')" \
        "${im[$key,default]}" "$(awk -v a="${im[$key,default]}" -v m=$mp 'BEGIN { print a / m }')" \
        "$(awk -v a="${im[$key,1]}" -v b="$mine" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
row ReverseColor "$(ours BM_ReverseColor)" "$invert" negate
row GrayScale "$(ours BM_GrayScale)" "$invert" gray
row BlurSoft "$(ours BM_BlurSoft)" "$blur" blur
echo "reference: the inverting loop for the point filters, the naive in-place box blur for BlurSoft"
