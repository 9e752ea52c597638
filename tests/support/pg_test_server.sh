#!/usr/bin/env bash
# A PostgreSQL server of the test run's own: "start <state-dir>" makes a cluster in a fresh
# temporary folder, listening on a Unix socket in that folder only (no TCP), and writes the
# settings the tests connect with to <state-dir>/env; "stop <state-dir>" stops it and removes
# the folder; "restart <state-dir>" restarts it. The server refuses to run as root, so under root the folder is given to an
# unprivileged user (nobody) and the server runs as that user. Where the server's packages
# are missing, <state-dir>/env says why, and the tests that need a server skip with it.
# "start-tls <state-dir>" makes another such server that also listens on 127.0.0.1 (a free
# port), with SSL on a self-signed certificate made by openssl in its folder and password
# logins (scram) over TCP: the tests of SSLMode, which libpq never uses on a Unix socket.
set -euo pipefail

cmd=${1:?usage: pg_test_server.sh start|start-tls|restart|stop <state-dir>}
state=${2:?usage: pg_test_server.sh start|start-tls|restart|stop <state-dir>}
mkdir -p "$state"
env_file="$state/env"

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [[ -x "$d/initdb" && -x "$d/pg_ctl" && -x "$d/postgres" ]]; then bindir=$d; break; fi
done

as_server() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
  else
    "$@"
  fi
}

stop() {
  [[ -f "$state/folder" ]] || return 0
  local folder
  folder=$(cat "$state/folder")
  if [[ -n "$bindir" && -f "$folder/data/postmaster.pid" ]]; then
    as_server "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf -- "$folder"
  rm -f "$state/folder"
}

tls=0
[[ "$cmd" == start-tls ]] && { tls=1; cmd=start; }

case "$cmd" in
  start)
    trap '[[ -f "$env_file" ]] || stop' EXIT
    stop  # a server an interrupted run left behind
    rm -f "$env_file"
    if [[ -z "$bindir" ]]; then
      echo "skip=no PostgreSQL server here (Debian packages postgresql and postgresql-contrib)" >"$env_file"
      echo "PostgreSQL server packages missing: the tests that need a server will skip"
      exit 0
    fi
    if [[ $tls -eq 1 ]] && ! command -v openssl >/dev/null; then
      echo "skip=no openssl here to make the server's certificate (Debian package openssl)" >"$env_file"
      echo "openssl missing: the tests of SSLMode will skip"
      exit 0
    fi
    folder=$(mktemp -d /tmp/vx-pg.XXXXXX)
    echo "$folder" >"$state/folder"
    # The superuser's password is made here and kept in a password file of the run's own,
    # as an office's stations keep theirs (never in the settings).
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n' "$password" >"$folder/pw"
    if [[ $(id -u) -eq 0 ]]; then chown -R nobody:nogroup "$folder"; fi
    chmod 700 "$folder"
    host_auth=reject
    [[ $tls -eq 1 ]] && host_auth=scram-sha-256
    as_server "$bindir/initdb" -D "$folder/data" -U vx --pwfile="$folder/pw" \
      --auth-local=scram-sha-256 --auth-host=$host_auth -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 \
      || { cat "$state/initdb.log" >&2; stop; exit 1; }
    rm -f "$folder/pw"
    port=5432
    options="-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off -c max_connections=200"
    if [[ $tls -eq 1 ]]; then
      # A certificate of the run's own, for 127.0.0.1; its key readable by the server only.
      openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
        -keyout "$folder/server.key" -out "$folder/server.crt" >"$state/openssl.log" 2>&1 \
        || { cat "$state/openssl.log" >&2; stop; exit 1; }
      chmod 600 "$folder/server.key"
      if [[ $(id -u) -eq 0 ]]; then chown nobody:nogroup "$folder/server.key" "$folder/server.crt"; fi
      options="-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off -c max_connections=20"
      # In the configuration file, not on the command line: a test turns SSL off for a while
      # (ALTER SYSTEM, which a command line's setting would override).
      printf "ssl = on\nssl_cert_file = '%s'\nssl_key_file = '%s'\n" \
        "$folder/server.crt" "$folder/server.key" >>"$folder/data/postgresql.conf"
    fi
    # A TCP port another run (or another server) does not hold: tried until one is free.
    for try in 1 2 3 4 5 6 7 8; do
      [[ $tls -eq 1 ]] && port=$((20000 + RANDOM % 40000))
      extra=""
      [[ $tls -eq 1 ]] && extra=" -c listen_addresses='127.0.0.1'"
      if as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/log" -w -t 60 \
        -o "$options -c port=$port$extra" start >/dev/null; then
        started=1
        break
      fi
      [[ $tls -eq 1 ]] || break
    done
    [[ ${started:-0} -eq 1 ]] || { cat "$folder/log" >&2; stop; exit 1; }
    umask 077
    printf '*:%s:*:vx:%s\n' "$port" "$password" >"$state/pgpass"
    PGHOST=$folder PGPORT=$port PGUSER=vx PGPASSFILE="$state/pgpass" \
      "$bindir/psql" -q -d postgres -c "CREATE DATABASE vendrix" >/dev/null
    # The search index's trigrams, as vendrix-office-schema makes them for an office; missing
    # when the contrib package is (the tests of the search then say so).
    PGHOST=$folder PGPORT=$port PGUSER=vx PGPASSFILE="$state/pgpass" \
      "$bindir/psql" -q -d vendrix -c "CREATE EXTENSION IF NOT EXISTS pg_trgm" >/dev/null 2>&1 \
      || echo "pg_trgm missing: the server's search tests will fail naming it"
    {
      echo "host=$folder"
      echo "port=$port"
      [[ $tls -eq 1 ]] && echo "tcp=127.0.0.1"
      echo "user=vx"
      echo "database=vendrix"
      echo "passfile=$state/pgpass"
      echo "bindir=$bindir"
      echo "datadir=$folder/data"
    } >"$env_file"
    echo "PostgreSQL test server in $folder (port $port)"
    ;;
  restart)
    # The server goes away and comes back, as a server restarted under running stations.
    folder=$(cat "$state/folder")
    as_server "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 60 restart >/dev/null
    ;;
  stop)
    stop
    rm -f "$env_file" "$state/pgpass"
    ;;
  *)
    echo "usage: pg_test_server.sh start|start-tls|restart|stop <state-dir>" >&2
    exit 2
    ;;
esac
