#!/bin/sh
# What signing the update list costs a player, as ratios from one run (medians of RUNS runs
# taken in turn): a launcher that trusts a key (SHA-256 of every file; fetching and checking the
# signature file) against the same launcher without keys (MD5), on the same published client:
#   1. full check of ~400 MB in 40 files (warm cache)
#   2. fresh install of a mixed ~200 MB client
#   bench/signed.sh [SCALE]   (SCALE 1 = the sizes above; RUNS=5)
set -eu
cd "$(dirname "$0")/.."
scale=${1:-1}
runs=${RUNS:-5}
bin=$(bench/build.sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/signed-bench.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

. bench/alternate.sh
# Signed against unsigned: B's time over A's.
cost() { awk -v a="$(cat "$work/$1.a")" -v b="$(cat "$work/$1.b")" 'BEGIN { printf "%.2f s signed against %.2f s unsigned: %.2fx", b, a, b / a }'; }

port=$(scripts/free-port.sh)
base="http://127.0.0.1:$port"
mkdir -p "$work/www"
php -S "127.0.0.1:$port" -t "$work/www" >/dev/null 2>&1 &
server=$!
until curl -s -o /dev/null "$base/"; do sleep 0.1; done

publish="$bin/tools/publish/launcher-publish"
skinwright="$bin/tools/skinwright/skinwright"
"$publish" keygen "$work/key.pem" >/dev/null

# Publishes client folder $1 as $base/$2/ (signed) and makes two launchers for it: $3/plain
# trusts no key, $3/signed trusts the publisher's.
setup() {
  "$publish" "$1" "$work/www/$2" --sign-key "$work/key.pem" >/dev/null
  for kind in plain signed; do
    mkdir -p "$3/$kind"
    cp "$bin/src/launcher/launcher" "$3/$kind/launcher"
    "$skinwright" settings set "$3/$kind/launcher" --base-url "$base/$2/" --game-path game >/dev/null
  done
  "$skinwright" trust add "$3/signed/launcher" "$work/key.pem" >/dev/null
}
fresh() { echo "find '$1' -mindepth 1 ! -name launcher -delete"; }

echo "== 1. Full check"
mkdir -p "$work/check"
for i in $(seq 1 40); do head -c "$(mb 10)" /dev/urandom >"$work/check/file$i.bin"; done
setup "$work/check" check "$work/check-player"
for kind in plain signed; do
  cp "$work/check/"*.bin "$work/check-player/$kind/"
  "$work/check-player/$kind/launcher" --headless >/dev/null
done
alternate check true "'$work/check-player/plain/launcher' --headless --full-check" \
  true "'$work/check-player/signed/launcher' --headless --full-check"

echo "== 2. Fresh install of a mixed client"
bench/make-client.sh "$(awk -v s="$scale" 'BEGIN { printf "%d", s * 160 }')" "$work/mixed"
head -c "$(mb 30)" /dev/urandom | base64 -w 76 >"$work/mixed/big.pak"
setup "$work/mixed" mixed "$work/mixed-player"
alternate mixed "$(fresh "$work/mixed-player/plain")" "'$work/mixed-player/plain/launcher' --headless" \
  "$(fresh "$work/mixed-player/signed")" "'$work/mixed-player/signed/launcher' --headless"

echo
echo "cores: $(nproc), medians of $runs runs taken in turn"
echo "1. full check of 400 MB: $(cost check) (goal: no slower)"
echo "2. fresh install of the mixed client: $(cost mixed) (goal: at most 1.10x)"
