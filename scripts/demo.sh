#!/bin/sh
# The launcher against a local demo server: builds everything, generates a demo client (a few
# hundred files, some large, one critical, one installed once), publishes it with
# launcher-publish, serves it with php -S on 127.0.0.1, configures a launcher with skinwright,
# runs it (a fresh install: in its window when a display is there, else in the terminal), runs
# it again in the terminal (the quick check), and stops the server.
set -eu
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
echo "== Building"
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
cmake --build build/demo --parallel "$(nproc)" >/dev/null
bin=$root/build/demo

work=$root/build/demo-run
rm -rf "$work"
mkdir -p "$work"
port=$(scripts/free-port.sh)
base="http://127.0.0.1:$port/"
echo "== Generating, configuring and publishing a demo client for $base"
scripts/make-demo-client.sh "$bin" "$work" "$base"

echo "== Serving $work/server at $base"
php -S "127.0.0.1:$port" -t "$work/server" >"$work/php.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT INT TERM
tries=0
until curl -s -o /dev/null "$base/files.xml"; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { echo "php -S did not start; see $work/php.log"; exit 1; }
  sleep 0.1
done

player=$work/player
mkdir -p "$player"
cp "$work/client/launcher" "$player/launcher"
# The window when there is a display (it stays until closed; close it to go on), else the
# terminal; the launcher itself falls back to the terminal without a display.
echo "== First start: a fresh install into $player"
"$player/launcher"
echo "== Second start: the quick check"
"$player/launcher" --headless
echo "== Done: $(find "$player" -type f | wc -l) files in $player; the game: $player/bin/orvane"
