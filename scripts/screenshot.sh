#!/bin/sh
# Captures the launcher's window during a demo update on a virtual display (Xvfb): first without
# a compositing manager (docs/screenshot-no-compositor.png), then with one for the translucent
# edges (docs/screenshot.png).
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
# -noreset: the desktop colour stays when its setter (xsetroot) leaves.
Xvfb ":$display" -screen 0 1000x700x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids="$pids $!"
export DISPLAY=":$display"
sleep 1
xsetroot -solid '#31465c'
php -S "127.0.0.1:$port" -t "$work/server" scripts/slow-router.php >/dev/null 2>&1 &
pids="$pids $!"
sleep 0.5

mkdir -p "$work/player"
cp "$work/client/launcher" "$work/player/launcher"
"$work/player/launcher" >/dev/null 2>&1 &
pids="$pids $!"
g++ -std=c++20 -fPIC tests/support/ScreenGrab.cpp -o "$work/screengrab" \
  $(pkg-config --cflags --libs Qt6Gui)
sleep 5
# Without a compositing manager the windows have no translucency: cut to the skin's shape.
"$work/screengrab" docs/screenshot-no-compositor.png 100 50 800 600
xcompmgr >/dev/null 2>&1 &
pids="$pids $!"
sleep 1.5
"$work/screengrab" docs/screenshot.png 100 50 800 600
echo "Wrote docs/screenshot.png and docs/screenshot-no-compositor.png"
