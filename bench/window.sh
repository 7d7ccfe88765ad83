#!/bin/sh
# What the window costs: the download of a generated client of about 200 MB (the engine
# benchmark's download) once through the window on a virtual display and once headless, from
# the same server in the same run, as a ratio.
#   bench/window.sh [SIZE_MB]   (default 200)
set -eu
cd "$(dirname "$0")/.."
size=${1:-200}
bin=$(bench/build.sh gui)
work=$(mktemp -d "${TMPDIR:-/tmp}/window-bench.XXXXXX")
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

bench/make-client.sh "$size" "$work/client"
"$bin/tools/publish/launcher-publish" "$work/client" "$work/www" >/dev/null
port=$(scripts/free-port.sh)
php -S "127.0.0.1:$port" -t "$work/www" >/dev/null 2>&1 &
pids="$pids $!"
display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1000x700x24 -nolisten tcp >/dev/null 2>&1 &
pids="$pids $!"
sleep 1
find "$work/www" -name '*.bz2' -exec cat {} + >/dev/null

player() {
  mkdir -p "$work/$1"
  cp "$bin/src/launcher/launcher" "$work/$1/launcher"
  "$bin/tools/skinwright/skinwright" settings set "$work/$1/launcher" \
    --base-url "http://127.0.0.1:$port/" --game-path game --no-shortcut 1 >/dev/null
}
# Five fresh installs each way, taken in turn; the medians count (a shared machine's timings
# spread by 15% from run to run). CPU time: the launcher's, plus the display server's for the
# window.
headless_times=""
window_times=""
headless_cpu=""
window_cpu=""
xvfb=$(pgrep -f "Xvfb :$display" | head -n 1)
ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb/stat"; }
hz=$(getconf CLK_TCK)
for round in 1 2 3 4 5; do
  rm -rf "$work/headless" "$work/window"
  player headless
  player window
  start=$(now)
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$work/headless/launcher" --headless >/dev/null
  headless_times="$headless_times $(elapsed "$start" "$(now)")"
  headless_cpu="$headless_cpu $(awk '{ printf "%.2f", $1 + $2 }' "$work/cpu")"
  before=$(ticks)
  start=$(now)
  DISPLAY=":$display" /usr/bin/time -f "%U %S" -o "$work/cpu" "$work/window/launcher" \
    --quit-after-update >/dev/null 2>&1
  window_times="$window_times $(elapsed "$start" "$(now)")"
  window_cpu="$window_cpu $(awk -v x=$(( $(ticks) - before )) -v hz="$hz" \
    '{ printf "%.2f", $1 + $2 + x / hz }' "$work/cpu")"
done
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 3p; }
t_headless=$(median $headless_times)
t_window=$(median $window_times)
echo "headless runs:$headless_times s; window runs:$window_times s"
echo "headless CPU:$headless_cpu s; window CPU (with the display server):$window_cpu s"

echo "download of $(du -sm "$work/www" | cut -f1) MB compressed, $(nproc) cores"
awk -v h="$t_headless" -v w="$t_window" -v hc="$(median $headless_cpu)" \
  -v wc="$(median $window_cpu)" 'BEGIN {
  printf "median wall time: headless %.2f s, window %.2f s: the window costs %+.1f%% (goal: less than 5%%)\n", h, w, 100 * (w - h) / h
  printf "median CPU time: headless %.2f s, window %.2f s: %+.1f%%\n", hc, wc, 100 * (wc - hc) / hc }'
