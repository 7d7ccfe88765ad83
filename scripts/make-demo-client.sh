#!/bin/sh
# Generates the demo client (a few hundred files in folders, three large ones, one critical, one
# installed once), configures a launcher for BASE_URL and publishes everything to WORK/server.
#   scripts/make-demo-client.sh BUILD_DIR WORK BASE_URL
set -eu
bin=$1
work=$2
base=$3
client=$work/client
mkdir -p "$client/bin" "$client/config" "$client/packs"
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
for n in 1 2 3; do   # random data: each over 10 MiB compressed, fetched one by one
  head -c 11000000 /dev/urandom >"$client/packs/textures$n.pak"
done

cp "$bin/src/launcher/launcher" "$client/launcher"
"$bin/tools/skinwright/skinwright" settings set "$client/launcher" --base-url "$base" \
  --game-path 'bin\orvane' --shortcut "Orvane Quillmoor"
"$bin/tools/skinwright/skinwright" settings show "$client/launcher"
"$bin/tools/publish/launcher-publish" "$client" "$work/server" --self launcher \
  --critical 'bin/*' --once 'config/*'
