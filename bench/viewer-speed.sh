#!/usr/bin/env bash
# Mirel's own speed where a person waits — a folder's visible thumbnails
# painted (cold and warm cache), the next picture painted after F5 and in
# full screen, the first picture after start, End in a large folder — timed
# in the whole window on a real display: Xvfb 1400x900 with openbox, the
# window maximised.
#
#   bench/viewer-speed.sh BUILD [BUILD...] [-- BENCHMARK-ARGS]
#
# Runs bench/bench_viewer_speed of each build folder in turn (so that two
# builds, before and after a change, are measured in one run, interleaved
# round by round) and prints each one's figures. The photos come from
# MIREL_PHOTO_CORPUS (default /tmp/mirel-corpus: make it once with
# ../shared/bench/make-photo-corpus /tmp/mirel-corpus 100).
set -euo pipefail
builds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do builds+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#builds[@]} -gt 0 ] || { sed -n '2,16p' "$0"; exit 2; }
rounds=${MIREL_SPEED_ROUNDS:-1}

for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb openbox)"; exit 2; }
done
display=""
for n in $(seq 400 499); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
export DISPLAY=$display
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
openbox >/dev/null 2>&1 & wm=$!
trap 'kill $wm $xvfb 2>/dev/null' EXIT
sleep 1
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
home=$(mktemp -d /tmp/mirel-speed-home-XXXXXX)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

for round in $(seq 1 "$rounds"); do
  for build in "${builds[@]}"; do
    echo "== $build (round $round)"
    "$build/bench/bench_viewer_speed" --benchmark_format=console "$@" 2>/dev/null |
      grep -E "median|Benchmark|^-" || true
  done
done
rm -rf "$home"
