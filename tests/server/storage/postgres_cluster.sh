#!/usr/bin/env bash
# Starts and stops the throw-away PostgreSQL cluster the server tests run against.
#
#   postgres_cluster.sh start STATE_DIR   initdb + pg_ctl start in a new temporary folder; writes
#                                         STATE_DIR/url (a libpq URI for the tests) and
#                                         STATE_DIR/data_dir (for stop)
#   postgres_cluster.sh stop STATE_DIR    stops it and removes its folder
#
# The cluster listens only on a Unix socket inside its folder (no TCP port at all), trusts local
# connections, and runs without fsync: it holds nothing but test data. PostgreSQL refuses to run
# as root, so as root it runs as the user nobody. Where PostgreSQL is not installed, start writes
# "unavailable: ..." to STATE_DIR/url and the PostgreSQL tests skip with that message.
set -euo pipefail
command=${1:?usage: postgres_cluster.sh start|stop STATE_DIR}
state=${2:?usage: postgres_cluster.sh start|stop STATE_DIR}
mkdir -p "$state"

as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u nobody --); fi
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

stop() {
  [ -f "$state/data_dir" ] || return 0
  local data
  data=$(cat "$state/data_dir")
  if [ -d "$data/db" ] && [ -n "$bindir" ]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$data/db" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case $data in /tmp/brannoc-pg-*) rm -rf "$data" ;; esac
  rm -f "$state/data_dir" "$state/url"
}

case $command in
  start)
    # A cluster an interrupted run left behind goes first.
    stop
    if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ] || [ ! -x "$bindir/initdb" ]; then
      echo "unavailable: PostgreSQL is not installed (scripts/setup installs the package postgresql)" >"$state/url"
      echo "postgres_cluster: PostgreSQL is not installed; the PostgreSQL tests will be skipped"
      exit 0
    fi
    data=$(mktemp -d /tmp/brannoc-pg-XXXXXX)
    echo "$data" >"$state/data_dir"
    if [ ${#as_owner[@]} -gt 0 ]; then chown nobody "$data"; fi
    if ! "${as_owner[@]}" "$bindir/initdb" -D "$data/db" -U brannoc --auth=trust -E UTF8 --no-locale >"$data/initdb.log" 2>&1; then
      cat "$data/initdb.log" >&2
      exit 1
    fi
    if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $data -c fsync=off -c max_connections=400" start >/dev/null; then
      cat "$data/server.log" >&2
      exit 1
    fi
    echo "postgresql://brannoc@/postgres?host=$data" >"$state/url"
    echo "postgres_cluster: started in $data"
    ;;
  stop)
    stop
    echo "postgres_cluster: stopped"
    ;;
  *)
    echo "usage: postgres_cluster.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
