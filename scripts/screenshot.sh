#!/bin/sh
# Captures the launcher's window during a demo update on a virtual display (Xvfb, with a
# compositor for the transparent edges) and writes it to docs/screenshot.png.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
cmake --build build/demo --parallel "$(nproc)" >/dev/null
bin=$root/build/demo
work=$root/build/screenshot-run
rm -rf "$work"
mkdir -p "$work"

display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
port=$(scripts/free-port.sh)
scripts/make-demo-client.sh "$bin" "$work" "http://127.0.0.1:$port/" >/dev/null

pids=""
cleanup() { for pid in $pids; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM
Xvfb ":$display" -screen 0 1000x700x24 -nolisten tcp >/dev/null 2>&1 &
pids="$pids $!"
export DISPLAY=":$display"
sleep 1
xsetroot -solid '#31465c'
xcompmgr >/dev/null 2>&1 &
pids="$pids $!"
php -S "127.0.0.1:$port" -t "$work/server" scripts/slow-router.php >/dev/null 2>&1 &
pids="$pids $!"
sleep 0.5

mkdir -p "$work/player"
cp "$work/client/launcher" "$work/player/launcher"
"$work/player/launcher" >/dev/null 2>&1 &
pids="$pids $!"
sleep 6
g++ -std=c++20 -fPIC tests/support/ScreenGrab.cpp -o "$work/screengrab" \
  $(pkg-config --cflags --libs Qt6Gui)
"$work/screengrab" docs/screenshot.png 100 50 800 600
echo "Wrote docs/screenshot.png"
