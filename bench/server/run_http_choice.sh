#!/usr/bin/env bash
# Compares the candidate HTTP libraries for brannoc-server with nginx, side by side in one run:
# the smallest HTTPS server on each of Boost.Beast/Asio, h2o and cpp-httplib (http_choice/) and
# nginx serving the same bytes as a static file answer GET /api/HighScore with one ~2 KB JSON body,
# over keep-alive TLS (TLS 1.2 and 1.3 allowed, one certificate for all), loaded by wrk on loopback.
#
#   cmake --preset bench && cmake --build --preset bench --target bench_http_beast bench_http_h2o bench_http_httplib
#   bench/server/run_http_choice.sh [BUILD_DIR]          (default build/bench)
#
# Settings (environment): CONNECTIONS=256 DURATION=15s THREADS=4 (server threads, nginx workers and
# wrk threads alike) ROUNDS=1 (each round runs every server once, in the same order) PORT=18440 (nginx;
# the libraries take the next three)
# SERVERS="nginx beast h2o httplib" (which to run, in this order).
# cpp-httplib gives each open connection a thread of its own, so it gets CONNECTIONS threads.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/bench}
connections=${CONNECTIONS:-256}
duration=${DURATION:-15s}
threads=${THREADS:-4}
rounds=${ROUNDS:-1}
port=${PORT:-18440}
servers=${SERVERS:-nginx beast h2o httplib}
bin=$build/bench/server
for tool in wrk nginx openssl curl; do
  command -v "$tool" >/dev/null || { echo "run_http_choice: $tool is not installed (scripts/setup)" >&2; exit 1; }
done
for server in bench_http_beast bench_http_h2o bench_http_httplib; do
  [ -x "$bin/$server" ] || { echo "run_http_choice: $bin/$server is not built" >&2; exit 1; }
done

tmp=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
# nginx's workers drop root and must read the body file.
chmod 755 "$tmp"
mkdir -p "$tmp/www"

# One certificate for every server: P-256, for 127.0.0.1.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null

# A high-score table of 45 rows, about 2 KB, the shape the game reads.
awk 'BEGIN { printf "["; for (i = 1; i <= 45; i++) printf "%s{\"Id\":%d,\"Name\":\"Player_%d\",\"Score\":%d}", (i > 1 ? "," : ""), 1000 + i, 1000 + i, 100000 - i * 37; printf "]" }' \
  >"$tmp/www/HighScore"
body=$tmp/www/HighScore
chmod 644 "$body"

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
    listen 127.0.0.1:$port ssl;
    ssl_certificate $tmp/cert.pem;
    ssl_certificate_key $tmp/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    location /api/ { alias $tmp/www/; default_type application/json; }
  }
}
CONF

# Each server listens on a port of its own, so none meets the sockets its predecessor left behind.
port_of() {
  case $1 in nginx) echo "$port" ;; beast) echo $((port + 1)) ;; h2o) echo $((port + 2)) ;; httplib) echo $((port + 3)) ;; esac
}

start() {
  local own_port
  own_port=$(port_of "$1")
  exec 3>"$tmp/$1.log"
  case $1 in
    nginx) nginx -p "$tmp" -c "$tmp/nginx.conf" -e "$tmp/nginx-error.log" 2>&3 & ;;
    beast) "$bin/bench_http_beast" "$own_port" "$tmp/cert.pem" "$tmp/key.pem" "$body" "$threads" 2>&3 & ;;
    h2o) "$bin/bench_http_h2o" "$own_port" "$tmp/cert.pem" "$tmp/key.pem" "$body" "$threads" 2>&3 & ;;
    httplib) "$bin/bench_http_httplib" "$own_port" "$tmp/cert.pem" "$tmp/key.pem" "$body" "$connections" 2>&3 & ;;
  esac
  server_pid=$!
  for _ in $(seq 100); do
    if curl -sf --cacert "$tmp/cert.pem" -o "$tmp/answer" "https://127.0.0.1:$own_port/api/HighScore"; then
      cmp -s "$tmp/answer" "$body" || { echo "run_http_choice: $1 answered other bytes" >&2; exit 1; }
      return
    fi
    sleep 0.1
  done
  echo "run_http_choice: $1 did not answer; its messages:" >&2
  cat "$tmp/$1.log" >&2
  exit 1
}

stop() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

echo "run_http_choice: $(wc -c <"$body") byte body, $connections connections, $threads threads, $duration per run, $rounds round(s)"
printf '%-8s %5s %12s %8s %10s %10s %10s %10s\n' server round requests/s errors lat_avg lat_p50 lat_p99 lat_max
for round in $(seq "$rounds"); do
  for name in $servers; do
    start "$name"
    wrk -t"$threads" -c"$connections" -d"$duration" --latency "https://127.0.0.1:$(port_of "$name")/api/HighScore" >"$tmp/wrk.txt"
    stop
    cp "$tmp/wrk.txt" "$tmp/wrk-$name-$round.txt"
    # Errors: socket errors of every kind plus answers that are not 2xx/3xx.
    awk -v name="$name" -v round="$round" '
      /Latency/ && !avg { avg = $2; max = $4 }
      /^ +50%/ { p50 = $2 }
      /^ +99%/ { p99 = $2 }
      /Socket errors/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 }
      /Non-2xx/ { errors += $NF }
      /Requests\/sec/ { rps = $2 }
      END { printf "%-8s %5s %12s %8d %10s %10s %10s %10s\n", name, round, rps, errors, avg, p50, p99, max }
    ' "$tmp/wrk.txt"
  done
done
if [ -n "${KEEP_WRK_OUTPUT:-}" ]; then
  mkdir -p "$KEEP_WRK_OUTPUT"
  cp "$tmp"/wrk-*.txt "$KEEP_WRK_OUTPUT"/
fi
