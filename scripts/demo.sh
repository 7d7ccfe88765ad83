#!/bin/sh
# The launcher against a local demo server: builds everything, generates a demo client (a few
# hundred files, some large, one critical, one installed once), publishes it with
# launcher-publish, serves it with php -S on 127.0.0.1, configures a launcher with skinwright,
# runs it (a fresh install), runs it again (the quick check), and stops the server.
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
client=$work/client
echo "== Generating a demo client in $client"
mkdir -p "$client/bin" "$client/config"
cat >"$client/bin/orvane" <<'GAME'
#!/bin/sh
echo "Welcome to Orvane Quillmoor."
GAME
chmod +x "$client/bin/orvane"
printf 'music=on\nvolume=7\n' >"$client/config/settings.ini"
i=0
while [ $i -lt 300 ]; do
  folder="$client/data/region$((i % 8))/zone$((i % 5))"
  mkdir -p "$folder"
  seq -f "map tile %g: grass, stone, water" "$i" $((i + 400 + i * 13)) >"$folder/tile$i.map"
  i=$((i + 1))
done
mkdir -p "$client/packs"
for n in 1 2 3; do   # random data: each over 10 MiB compressed, fetched one by one
  head -c 11000000 /dev/urandom >"$client/packs/textures$n.pak"
done

port=$(php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); $n = stream_socket_get_name($s, false); echo substr($n, strrpos($n, ":") + 1);')
base="http://127.0.0.1:$port/"
echo "== Configuring the launcher for $base"
cp "$bin/src/launcher/launcher" "$client/launcher"
"$bin/tools/skinwright/skinwright" settings set "$client/launcher" --base-url "$base" \
  --game-path 'bin\orvane' --shortcut "Orvane Quillmoor"
"$bin/tools/skinwright/skinwright" settings show "$client/launcher"

echo "== Publishing"
"$bin/tools/publish/launcher-publish" "$client" "$work/server" --self launcher \
  --critical 'bin/*' --once 'config/*'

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
cp "$client/launcher" "$player/launcher"
echo "== First start: a fresh install into $player"
"$player/launcher" --headless
echo "== Second start: the quick check"
"$player/launcher" --headless
echo "== Done: $(find "$player" -type f | wc -l) files in $player; the game: $player/bin/orvane"
