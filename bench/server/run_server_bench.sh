#!/usr/bin/env bash
# brannoc-server under wrk on loopback, side by side in one run:
#   1. HighScore reads at 256 connections over keep-alive TLS, against nginx serving the same
#      bytes as a static file with the same certificate and TLS versions; the server's resident
#      memory is sampled every second of its run.
#   2. SetHighScore writes on SQLite at 256 connections, with the bearer tokens of many accounts
#      (set_high_score.lua).
#
#   cmake --preset bench && cmake --build --preset bench --target brannoc-server brannoc_settings_resources
#   bench/server/run_server_bench.sh [BUILD_DIR]          (default build/bench)
#
# Settings (environment): CONNECTIONS=256 THREADS=4 (server threads, nginx workers, wrk threads)
# READ_DURATION=60s WRITE_DURATION=15s ACCOUNTS=200 PORT=18460 (server; nginx takes the next).
# BASELINE=OTHER_BUILD_DIR also runs the read run on the server built there (say, from an older
# commit), on a database seeded the same way, right after this one's: before and after side by side.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/bench}
connections=${CONNECTIONS:-256}
threads=${THREADS:-4}
read_duration=${READ_DURATION:-60s}
write_duration=${WRITE_DURATION:-15s}
accounts=${ACCOUNTS:-200}
port=${PORT:-18460}
nginx_port=$((port + 1))
server=$build/server/brannoc-server
resources=$build/share/brannoc/resources
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "run_server_bench: $tool is not installed (scripts/setup)" >&2; exit 1; }
done
[ -x "$server" ] || { echo "run_server_bench: $server is not built" >&2; exit 1; }
[ -d "$resources" ] || { echo "run_server_bench: $resources is not built (brannoc_settings_resources)" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"
mkdir -p "$tmp/www/api"

# The server makes its development authority and certificate beside the secret file; nginx uses
# the same certificate. All 256 connections come from one address, so the cap per address is raised.
start_server() {  # program, port, folder; sets server_pid
  mkdir -p "$3/bundles/Android" "$3/keys"
  "$1" --listen "127.0.0.1:$2" --db "sqlite:$3/server.db" --content "$resources" --bundles "$3/bundles" \
    --secret-file "$3/keys/secret.key" --settings-version 1 --dev --threads "$threads" \
    --max-connections-per-address 4096 >"$3/server.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  local ca=$3/keys/brannoc-dev-ca.pem api=https://127.0.0.1:$2/api
  for _ in $(seq 100); do
    curl -sf --cacert "$ca" "$api/admin/Settings/Version" >/dev/null 2>&1 && break
    sleep 0.1
  done
  curl -sf --cacert "$ca" "$api/admin/Settings/Version" >/dev/null || { echo "run_server_bench: $1 did not start:" >&2; cat "$3/server.log" >&2; exit 1; }
  # Accounts with a token and a score each: the table then holds 100 rows, like a live one.
  for i in $(seq "$accounts"); do
    auth=$(curl -sf --cacert "$ca" -X POST "$api/UserProfile/Create")
    token=$(curl -sf --cacert "$ca" -H 'Content-Type: application/json' -d "$auth" "$api/UserProfile/GetToken")
    curl -sf --cacert "$ca" -H "Authorization: Bearer $token" "$api/UserProfile/SetHighScore/$((i * 37))" >/dev/null
    echo "$token" >>"$3/tokens"
  done
}

start_server "$server" "$port" "$tmp"
ca=$tmp/keys/brannoc-dev-ca.pem
api=https://127.0.0.1:$port/api
curl -sf --cacert "$ca" "$api/HighScore" -o "$tmp/www/api/HighScore"
chmod -R a+rX "$tmp/www"
if [ -n "${BASELINE:-}" ]; then
  baseline_port=$((port + 2))
  [ -x "$BASELINE/server/brannoc-server" ] || { echo "run_server_bench: $BASELINE/server/brannoc-server is not built" >&2; exit 1; }
  main_pid=$server_pid
  start_server "$BASELINE/server/brannoc-server" "$baseline_port" "$tmp/baseline"
  baseline_pid=$server_pid
  server_pid=$main_pid
  curl -sf --cacert "$tmp/baseline/keys/brannoc-dev-ca.pem" "https://127.0.0.1:$baseline_port/api/HighScore" -o "$tmp/baseline.json"
  cmp -s "$tmp/baseline.json" "$tmp/www/api/HighScore" || { echo "run_server_bench: the baseline serves another table" >&2; exit 1; }
fi

cat >"$tmp/nginx.conf" <<CONF
worker_processes $threads;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $tmp/client_body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
  keepalive_requests 1000000000;
  open_file_cache max=16;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $tmp/keys/brannoc-dev-server.pem;
    ssl_certificate_key $tmp/keys/brannoc-dev-server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    location /api/ { root $tmp/www; default_type application/json; }
  }
}
CONF
nginx -p "$tmp" -c "$tmp/nginx.conf" -e "$tmp/nginx-error.log" &
pids+=("$!")
for _ in $(seq 100); do
  curl -sf --cacert "$ca" -o "$tmp/static" "https://127.0.0.1:$nginx_port/api/HighScore" && break
  sleep 0.1
done
cmp -s "$tmp/static" "$tmp/www/api/HighScore" || { echo "run_server_bench: nginx does not serve the table's bytes" >&2; exit 1; }

summary() {  # name, wrk output file
  awk -v name="$1" '
    /Latency/ && !avg { avg = $2; max = $4 }
    /^ +50%/ { p50 = $2 }
    /^ +99%/ { p99 = $2 }
    /Socket errors/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 }
    /Non-2xx/ { errors += $NF }
    /Requests\/sec/ { rps = $2 }
    END { printf "%-22s %12s %8d %10s %10s %10s %10s\n", name, rps, errors, avg, p50, p99, max }
  ' "$2"
}

echo "run_server_bench: HighScore body $(wc -c <"$tmp/www/api/HighScore") bytes ($(grep -o '"Id"' "$tmp/www/api/HighScore" | wc -l) rows), $connections connections, $threads threads"
wrk -t"$threads" -c"$connections" -d"$read_duration" --latency "https://127.0.0.1:$nginx_port/api/HighScore" >"$tmp/nginx.txt"
read_run() {  # pid, url, wrk output file, RSS file: wrk on the url with the server's RSS once a second
  (
    while kill -0 "$1" 2>/dev/null; do
      ps -o rss= -p "$1" >>"$4" || true
      sleep 1
    done
  ) &
  local sampler=$!
  wrk -t"$threads" -c"$connections" -d"$read_duration" --latency "$2" >"$3"
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
}
read_run "$server_pid" "https://127.0.0.1:$port/api/HighScore" "$tmp/read.txt" "$tmp/rss"
if [ -n "${BASELINE:-}" ]; then
  read_run "$baseline_pid" "https://127.0.0.1:$baseline_port/api/HighScore" "$tmp/baseline-read.txt" "$tmp/baseline-rss"
fi
wrk -t"$threads" -c"$connections" -d"$write_duration" --latency -s bench/server/set_high_score.lua "https://127.0.0.1:$port" -- "$tmp/tokens" >"$tmp/write.txt"

printf '%-22s %12s %8s %10s %10s %10s %10s\n' run requests/s errors lat_avg lat_p50 lat_p99 lat_max
summary "nginx static HighScore" "$tmp/nginx.txt"
summary "server HighScore" "$tmp/read.txt"
if [ -n "${BASELINE:-}" ]; then summary "baseline HighScore" "$tmp/baseline-read.txt"; fi
summary "server SetHighScore" "$tmp/write.txt"
rss_summary() {  # name, RSS file
  awk -v name="$1" 'NR == 1 { first = $1; min = $1; max = $1 } { if ($1 < min) min = $1; if ($1 > max) max = $1; last = $1; n++ }
       END { printf "%s RSS during the read run (KiB, %d samples): first %d, min %d, max %d, last %d\n", name, n, first, min, max, last }' "$2"
  echo "$1 RSS samples (KiB): $(tr '\n' ' ' <"$2")"
}
rss_summary server "$tmp/rss"
if [ -n "${BASELINE:-}" ]; then rss_summary baseline "$tmp/baseline-rss"; fi
best=$(curl -sf --cacert "$ca" "$api/HighScore" | grep -o '"Score":[0-9]*' | head -n 1)
echo "best score after the write run: $best"
if [ -n "${KEEP_WRK_OUTPUT:-}" ]; then mkdir -p "$KEEP_WRK_OUTPUT"; cp "$tmp"/*.txt "$tmp"/*rss "$KEEP_WRK_OUTPUT"/; fi
