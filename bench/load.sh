#!/bin/sh
# What one update server holds, on loopback. nginx and PHP-FPM run as this script's own
# processes with the operator snippets (server/nginx, server/php-fpm) included unchanged, set up
# as docs/deploy.md says (plus sendfile, as Debian's nginx.conf has it; plain HTTP/1.1, no TLS).
# On one machine the players' decoding would drown the server's work, so the two are measured
# apart:
#   1. The server: a headless launcher fresh-installs a client of SMALL_FILES small files while
#      nginx logs its request bodies; those exact batch requests are then replayed by wrk at 20,
#      50 and 100 connections for DURATION seconds each (a batch answer is some 20 MB, so a run
#      must be long next to one request): requests/s, MB/s sent, errors (must be 0), latency,
#      and the server's CPU seconds per GB sent (nginx's and PHP-FPM's processes, read from
#      /proc before and after) against nginx sending the same files as plain GETs for
#      STATIC_DURATION seconds.
#   2. The players: PLAYERS headless launchers fresh-install a 20 MB client at once, ROUNDS
#      times: every install must succeed; median and 95th percentile install time.
# wrk and the launchers share the cores with the server: docs/deploy.md says what that means.
#   bench/load.sh   (SMALL_FILES=4000 DURATION=30 STATIC_DURATION=10 ROUNDS=3 PLAYERS=10)
set -eu
cd "$(dirname "$0")/.."
small_files=${SMALL_FILES:-4000}
duration=${DURATION:-30}
static_duration=${STATIC_DURATION:-10}
rounds=${ROUNDS:-3}
players=${PLAYERS:-10}
bin=$(bench/build.sh)
for tool in nginx wrk; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
php_fpm=$(command -v php-fpm || true)
for candidate in /usr/sbin/php-fpm*; do   # Debian names it by version: php-fpm8.2
  [ -z "$php_fpm" ] && [ -x "$candidate" ] && php_fpm=$candidate
done
[ -n "$php_fpm" ] || { echo "php-fpm is missing: run scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/load-bench.XXXXXX")
nginx=""
phpfpm=""
stop_servers() {
  for pid in $nginx $phpfpm; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  nginx=""
  phpfpm=""
}
trap 'stop_servers; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

publish="$bin/tools/publish/launcher-publish"
skinwright="$bin/tools/skinwright/skinwright"
ticks=$(getconf CLK_TCK)
root_args=""
[ "$(id -u)" -eq 0 ] && root_args="--allow-to-run-as-root"

# $2 small files in folder $1: 2 to 30 KB each, random (packed assets) and text by turns.
small_client() {
  for d in $(seq 0 39); do mkdir -p "$1/data$d"; done
  i=0
  while [ "$i" -lt "$2" ]; do
    size=$(((i * 7919 % 29 + 2) * 1000))
    if [ $((i % 2)) -eq 0 ]; then
      head -c "$size" /dev/urandom >"$1/data$((i % 40))/f$i.bin"
    else
      seq -f "entry %g of the item table; weight=12; name='sword'" "$i" 1000000 |
        head -c "$size" >"$1/data$((i % 40))/f$i.txt"
    fi
    i=$((i + 1))
  done
}

# A launcher for $base/$2/ in folder $1.
make_player() {
  mkdir -p "$1"
  cp "$bin/src/launcher/launcher" "$1/launcher"
  "$skinwright" settings set "$1/launcher" --base-url "$base/$2/" --game-path game >/dev/null
}
# What a fresh install starts from: the launcher alone.
fresh() { find "$1" -mindepth 1 ! -name launcher -delete; }

# The pool: who runs it and where it listens are the operator's lines, the rest is the snippet.
start_php_fpm() {
  {
    printf '[global]\npid = %s\nerror_log = %s\ndaemonize = no\n\n[launcher]\n' \
      "$work/php-fpm.pid" "$work/php-fpm.log"
    [ -n "$root_args" ] && printf 'user = root\ngroup = root\n'
    printf 'listen = %s\ninclude = %s\n' "$work/php-fpm.sock" "$PWD/server/php-fpm/launcher-pool.conf"
  } >"$work/php-fpm.conf"
  # shellcheck disable=SC2086
  "$php_fpm" --nodaemonize --fpm-config "$work/php-fpm.conf" $root_args >"$work/php-fpm.out" 2>&1 &
  phpfpm=$!
  tries=0
  until [ -S "$work/php-fpm.sock" ]; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { cat "$work/php-fpm.out" "$work/php-fpm.log" >&2; exit 1; }
    sleep 0.1
  done
}

# nginx with the location snippet in a server block whose root holds the published trees. With
# "capture", a second access log keeps every request body (the batch requests, as sent).
start_nginx() {
  port=$(scripts/free-port.sh)
  base="http://127.0.0.1:$port"
  {
    echo "worker_processes auto;"
    echo "pid $work/nginx.pid;"
    [ -n "$root_args" ] && echo "user root;"
    echo "events { worker_connections 1024; }"
    echo "http {"
    echo "  sendfile on;"
    echo "  tcp_nopush on;"
    echo "  log_format load '\$status \$bytes_sent';"
    echo "  access_log $work/access.log load;"
    if [ "${1:-}" = capture ]; then
      echo "  log_format bodies escape=none '\$request_body';"
      echo "  access_log $work/bodies.log bodies;"
    fi
    for kind in client_body fastcgi proxy scgi uwsgi; do
      echo "  ${kind}_temp_path $work/$kind-temp;"
    done
    echo "  upstream launcher_php_fpm { server unix:$work/php-fpm.sock; }"
    echo "  server {"
    echo "    listen 127.0.0.1:$port;"
    echo "    root $work/www;"
    echo "    include $PWD/server/nginx/launcher-location.conf;"
    echo "  }"
    echo "}"
  } >"$work/nginx.conf"
  : >"$work/access.log"
  nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" -g "daemon off;" \
    >"$work/nginx.out" 2>&1 &
  nginx=$!
  tries=0
  until curl -s -o /dev/null "$base/"; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { cat "$work/nginx.out" "$work/error.log" >&2; exit 1; }
    sleep 0.1
  done
}

# CPU seconds of process $1 and its children: the living ones from their own counters, the
# ended ones (PHP-FPM replaces its workers) from the parent's, which counts them once reaped.
cpu_tree() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" -v hz="$ticks" '
    { pid = $1; sub(/^.*\) /, "")
      if (pid == root) t += $12 + $13 + $14 + $15; else if ($2 == root) t += $12 + $13 }
    END { printf "%.2f\n", t / hz }'
}
# Waits until nginx and PHP-FPM are idle: their CPU time stops moving. After a burst PHP-FPM
# ends a spare worker a second, each ending costing a little, until its pool is back to size.
settle() {
  previous=0
  quiet=0
  tries=0
  while [ $tries -lt 40 ] && [ $quiet -lt 2 ]; do
    current=$(awk -v n="$(cpu_tree "$nginx")" -v p="$(cpu_tree "$phpfpm")" 'BEGIN { print n + p }')
    if awk -v a="$previous" -v b="$current" 'BEGIN { exit !(b - a < 0.015) }'; then
      quiet=$((quiet + 1))
    else
      quiet=0
    fi
    previous=$current
    sleep 1
    tries=$((tries + 1))
  done
}
error_lines() { grep -c '\[\(error\|crit\|alert\|emerg\)\]' "$work/error.log" || true; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== Publishing a client of $small_files small files"
small_client "$work/client" "$small_files"
"$publish" "$work/client" "$work/www/load" >/dev/null
start_php_fpm
start_nginx capture
make_player "$work/capture" load
"$work/capture/launcher" --headless >"$work/capture.out" 2>&1 ||
  { echo "The capturing install failed:" >&2; tail -n 20 "$work/capture.out" >&2; exit 1; }
# nginx writes a line once the last byte has gone, which the launcher may have read first.
sleep 1
grep '^files=' "$work/bodies.log" >"$work/bodies" || true
batches=$(wc -l <"$work/bodies")
[ "$batches" -gt 0 ] || { echo "The install sent no batch request" >&2; exit 1; }
stop_servers
start_php_fpm
start_nginx
find "$work/www" -type f -exec cat {} + >/dev/null   # the published files in the page cache
# Bytes in the files below folder $1 that match find's tests $2...
bytes_of() {
  folder=$1
  shift
  find "$folder" -type f "$@" -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }'
}
awk -v n="$small_files" -v b="$batches" -v raw="$(bytes_of "$work/client")" \
  -v c="$(bytes_of "$work/www/load" -name '*.bz2')" -v body="$(wc -c <"$work/bodies")" 'BEGIN {
  printf "%d files, %.1f MB (%.1f MB published, %.1f KB a file): %d batch requests of %d names, " \
    "bodies of %.0f KB\n", n, raw / 1e6, c / 1e6, c / n / 1000, b, n / b, body / b / 1000 }'

# One wrk run: $1 "batches" or "static", $2 connections, $3 seconds. Appends a line to
# $work/results.
measure() {
  logged=$(wc -l <"$work/access.log")
  errors_before=$(error_lines)
  nginx_before=$(cpu_tree "$nginx")
  php_before=$(cpu_tree "$phpfpm")
  /usr/bin/time -f "%U %S" -o "$work/wrk-cpu" wrk -t2 -c"$2" -d"$3s" --timeout 60s \
    -s bench/load-replay.lua "$base/load/" -- "$work/bodies" "$1" >"$work/wrk.out" 2>&1
  nginx_after=$(cpu_tree "$nginx")
  php_after=$(cpu_tree "$phpfpm")
  # The CPU time is read as wrk ends; the bytes are what nginx sent until then, including the
  # part of each answer under way when wrk closed its connections (logged as 499, not an error).
  # Batches still queued for PHP-FPM then run for no one: the next run starts when they are done.
  settle
  server=$(tail -n +$((logged + 1)) "$work/access.log" | awk '
    { b += $2; if ($1 == 499) cut++; else if ($1 >= 400) e++ } END { printf "%.0f %d %d", b, e, cut }')
  result=$(grep '^result ' "$work/wrk.out") ||
    { echo "wrk failed:" >&2; cat "$work/wrk.out" >&2; exit 1; }
  echo "$1 $2 $result $server $((errors_before)) $(error_lines) $nginx_before $nginx_after" \
    "$php_before $php_after $(cat "$work/wrk-cpu")" >>"$work/results"
}

echo "== 1. The server: $batches batch requests replayed, against the same files as GETs"
: >"$work/results"
for connections in 20 50 100; do
  measure batches "$connections" "$duration"
  measure static "$connections" "$static_duration"
done
awk '
  { mode = $1; conns = $2; req = $4; secs = $6; errs = $7; p50 = $8; p99 = $9
    sent = $10; status = $11; cut = $12; logerr = $14 - $13
    nginx = $16 - $15; php = $18 - $17; client = $19 + $20
    gb = sent / 1e9
    printf "%-7s %3d connections: %7.1f req/s %6.1f MB/s, errors %d (%d cut at the end), " \
      "latency p50 %.0f ms p99 %.0f ms, server CPU %.2f s/GB (nginx %.2f, PHP-FPM %.2f), " \
      "wrk CPU %.0f%% of the time\n", mode, conns, req / secs, sent / secs / 1e6,
      errs + status + logerr, cut, p50, p99, (nginx + php) / gb, nginx / gb, php / gb,
      100 * client / secs
    bad += errs + status + logerr }
  END { exit (bad > 0) }' "$work/results" >"$work/table" || server_failed=1
cat "$work/table"
stop_servers

echo "== 2. The players: $players launchers fresh-install a 20 MB client at once, $rounds times"
bench/make-client.sh 8 "$work/players-client"
small_client "$work/players-client/small" 650
"$publish" "$work/players-client" "$work/www/players" >/dev/null
# What each install takes from the server: the list and every stream.
tree_bytes=$(bytes_of "$work/www/players" ! -name download.php)
awk -v n="$(find "$work/players-client" -type f | wc -l)" -v raw="$(bytes_of "$work/players-client")" \
  -v c="$tree_bytes" 'BEGIN { printf "%d files, %.1f MB (%.1f MB published)\n", n, raw / 1e6, c / 1e6 }'
start_php_fpm
start_nginx
p=1
while [ $p -le "$players" ]; do
  make_player "$work/player$p" players
  p=$((p + 1))
done
: >"$work/install-times"
failed=0
r=1
while [ $r -le "$rounds" ]; do
  pids=""
  p=1
  while [ $p -le "$players" ]; do
    fresh "$work/player$p"
    p=$((p + 1))
  done
  nginx_before=$(cpu_tree "$nginx")
  php_before=$(cpu_tree "$phpfpm")
  p=1
  while [ $p -le "$players" ]; do
    /usr/bin/time -f "%e" -o "$work/time$p" "$work/player$p/launcher" --headless \
      >"$work/player$p.out" 2>&1 &
    pids="$pids $!"
    p=$((p + 1))
  done
  p=1
  for pid in $pids; do
    if wait "$pid"; then
      tail -n 1 "$work/time$p" >>"$work/install-times"
    else
      failed=$((failed + 1))
      echo "player $p failed in round $r:" >&2
      tail -n 5 "$work/player$p.out" >&2
    fi
    p=$((p + 1))
  done
  awk -v n="$(cpu_tree "$nginx")" -v nb="$nginx_before" -v f="$(cpu_tree "$phpfpm")" \
    -v fb="$php_before" -v r="$r" -v gb="$(awk -v b="$tree_bytes" -v p="$players" 'BEGIN { print b * p / 1e9 }')" 'BEGIN {
    printf "round %d: server CPU %.2f s, %.2f s/GB (nginx %.2f, PHP-FPM %.2f)\n", r,
      n - nb + f - fb, (n - nb + f - fb) / gb, (n - nb) / gb, (f - fb) / gb }'
  r=$((r + 1))
done
stop_servers

echo
echo "cores: $(nproc); wrk, the launchers and the server share them; load average at the start" \
  "$load_before, at the end $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work/table"
sort -n "$work/install-times" | awk -v total=$((players * rounds)) -v failed="$failed" '
  { t[NR] = $1 }
  END {
    median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    rank = int(0.95 * NR); if (rank < 0.95 * NR) rank++
    printf "installs: %d of %d succeeded (goal: all); median %.1f s, 95th percentile %.1f s, slowest %.1f s\n",
      NR, total, median, t[rank], t[NR] }'
[ "$failed" -eq 0 ] && [ -z "${server_failed:-}" ]
