#!/usr/bin/env bash
# A throwaway PostgreSQL and Redis for the server's tests and for trying several
# quindle-servers on one machine: each in a folder of its own, on free loopback
# ports, reachable from this machine only.
#
#   tools/dev-services.sh start [--dir DIR] [--only postgres|redis] [--watch PID]
#       Starts them in DIR (a new temporary folder when not given; a DIR that
#       holds them already starts them again on their ports, data kept) and
#       prints, ready for eval:
#         QUINDLE_DEV_DIR=/tmp/quindle-dev-XXXXXX
#         QUINDLE_STORE=postgresql://quindle@127.0.0.1:PORT/quindle
#         QUINDLE_RANKS=redis://127.0.0.1:PORT
#       --watch PID: once process PID has ended, everything stops and DIR goes,
#       so a test that crashes leaves nothing running.
#   tools/dev-services.sh stop --dir DIR [--only ...]   fast shutdown, data kept
#   tools/dev-services.sh kill --dir DIR [--only ...]   SIGKILL, as a crash would
#   tools/dev-services.sh down --dir DIR                stop both and remove DIR
#   tools/dev-services.sh run [--only ...] -- COMMAND...
#       start, run COMMAND with those variables in its environment, then down
#
# PostgreSQL trusts every connection (only loopback is listened on, no socket
# file) and runs without fsync; Redis keeps nothing on disk, so a restarted one
# is empty. Good for tests, not for keeping data. As root both run as nobody,
# since PostgreSQL refuses to run as root.
set -euo pipefail

self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
die() {
  echo "dev-services: $*" >&2
  exit 1
}

pg_bin="${PG_BIN:-}"
if [[ -z "$pg_bin" ]]; then
  pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
fi

as_service() {
  if [[ "$(id -u)" -eq 0 ]]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$dir" "$@"
  else
    "$@"
  fi
}

# Whether process $1 runs: a zombie does not (one whose parent is slow to reap
# it still answers kill -0).
alive() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  [[ "${stat##*) }" != Z* ]]
}

# A port in 20000..31999, below Linux's ephemeral range so that no outgoing
# connection holds it, with nothing listening on it. Starting may still lose a
# race with another process; callers retry with a new port.
free_port() {
  local p
  for _ in $(seq 1 100); do
    p=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  die "no free loopback port found"
}

start_postgres() {
  [[ -x "$pg_bin/pg_ctl" ]] || die "PostgreSQL is not installed (apt-get install postgresql)"
  if [[ ! -d "$dir/pg" ]]; then
    as_service "$pg_bin/initdb" -D "$dir/pg" -U quindle --auth=trust -N -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || die "initdb failed: $(tail -3 "$dir/initdb.log")"
  fi
  as_service "$pg_bin/pg_ctl" -D "$dir/pg" status >/dev/null 2>&1 && return 0
  local port tries=0
  while :; do
    port="$(cat "$dir/pg.port" 2>/dev/null || free_port)"
    if as_service "$pg_bin/pg_ctl" -D "$dir/pg" -l "$dir/pg.log" -w -t 60 -s \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c fsync=off -c full_page_writes=off" \
      start >/dev/null 2>&1; then
      break
    fi
    # A port kept from an earlier start is not given up: the servers using it
    # are meant to find PostgreSQL there again.
    [[ -f "$dir/pg.port" ]] && die "PostgreSQL did not start on port $port: $(tail -3 "$dir/pg.log")"
    tries=$((tries + 1))
    ((tries < 10)) || die "PostgreSQL did not start: $(tail -3 "$dir/pg.log")"
  done
  echo "$port" >"$dir/pg.port"
  if [[ ! -f "$dir/pg.created" ]]; then
    as_service "$pg_bin/createdb" -h 127.0.0.1 -p "$port" -U quindle quindle || die "createdb failed"
    touch "$dir/pg.created"
  fi
}

redis_up() {
  for _ in $(seq 1 100); do
    [[ "$(redis-cli -h 127.0.0.1 -p "$1" ping 2>/dev/null)" == PONG ]] && return 0
    sleep 0.05
  done
  return 1
}

start_redis() {
  command -v redis-server >/dev/null || die "Redis is not installed (apt-get install redis-server)"
  mkdir -p "$dir/redis"
  if [[ "$(id -u)" -eq 0 ]]; then chown nobody:nogroup "$dir/redis"; fi
  if [[ -f "$dir/redis.pid" ]] && alive "$(cat "$dir/redis.pid")"; then return 0; fi
  local port tries=0
  while :; do
    port="$(cat "$dir/redis.port" 2>/dev/null || free_port)"
    rm -f "$dir/redis.pid"
    as_service redis-server --port "$port" --bind 127.0.0.1 --protected-mode yes --save "" --appendonly no \
      --daemonize yes --pidfile "$dir/redis.pid" --logfile "$dir/redis.log" --dir "$dir/redis" >/dev/null
    if redis_up "$port"; then break; fi
    if [[ -f "$dir/redis.pid" ]]; then kill "$(cat "$dir/redis.pid")" 2>/dev/null || true; fi
    [[ -f "$dir/redis.port" ]] && die "Redis did not start on port $port: $(tail -3 "$dir/redis.log")"
    tries=$((tries + 1))
    ((tries < 10)) || die "Redis did not start: $(tail -3 "$dir/redis.log")"
  done
  echo "$port" >"$dir/redis.port"
}

stop_postgres() {  # mode: fast or immediate
  [[ -f "$dir/pg/postmaster.pid" ]] || return 0
  as_service "$pg_bin/pg_ctl" -D "$dir/pg" -m "$1" -w -s stop >/dev/null 2>&1 || true
}

stop_redis() {  # signal: TERM or KILL
  [[ -f "$dir/redis.pid" ]] || return 0
  local pid
  pid="$(cat "$dir/redis.pid")"
  kill -s "$1" "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    alive "$pid" || break
    sleep 0.05
  done
  rm -f "$dir/redis.pid"
}

print_env() {
  echo "QUINDLE_DEV_DIR=$dir"
  [[ -f "$dir/pg.port" ]] && echo "QUINDLE_STORE=postgresql://quindle@127.0.0.1:$(cat "$dir/pg.port")/quindle"
  [[ -f "$dir/redis.port" ]] && echo "QUINDLE_RANKS=redis://127.0.0.1:$(cat "$dir/redis.port")"
  return 0
}

command="${1:-}"
[[ -n "$command" ]] && shift
dir=""
only=""
watch=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --watch) watch="$2"; shift 2 ;;
    --) shift; break ;;
    *) die "unknown argument $1 (see the top of $self)" ;;
  esac
done
case "$only" in "" | postgres | redis) ;; *) die "--only takes postgres or redis" ;; esac
want() { [[ -z "$only" || "$only" == "$1" ]]; }

case "$command" in
  start | run)
    if [[ -z "$dir" ]]; then
      dir="$(mktemp -d "${TMPDIR:-/tmp}/quindle-dev-XXXXXX")"
    fi
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    [[ "$dir" =~ [[:space:]] ]] && die "the folder's path may not hold spaces: $dir"
    if [[ "$(id -u)" -eq 0 ]]; then
      chown nobody:nogroup "$dir"
      setpriv --reuid=nobody --regid=nogroup --clear-groups test -w "$dir" ||
        die "user nobody cannot write to $dir (set TMPDIR to a folder it can reach)"
    fi
    if [[ "$command" == run ]]; then
      [[ $# -gt 0 ]] || die "run needs a command after --"
      trap '"$self" down --dir "$dir"' EXIT
    fi
    if want postgres; then start_postgres; fi
    if want redis; then start_redis; fi
    if [[ -n "$watch" ]]; then
      QUINDLE_DEV_WATCHER=1 setsid bash -c \
        "$(declare -f alive)"'; while alive "$1"; do sleep 0.5; done; exec "$2" down --dir "$3"' \
        _ "$watch" "$self" "$dir" </dev/null >/dev/null 2>&1 &
      echo $! >"$dir/watch.pid"
    fi
    if [[ "$command" == run ]]; then
      set -a
      eval "$(print_env)"
      set +a
      status=0
      "$@" || status=$?
      exit "$status"
    fi
    print_env
    ;;
  stop | kill)
    [[ -n "$dir" && -d "$dir" ]] || die "$command needs --dir DIR of a started set"
    if want redis; then stop_redis "$([[ "$command" == stop ]] && echo TERM || echo KILL)"; fi
    if want postgres; then stop_postgres "$([[ "$command" == stop ]] && echo fast || echo immediate)"; fi
    ;;
  down)
    [[ -n "$dir" ]] || die "down needs --dir DIR"
    [[ -d "$dir" ]] || exit 0
    stop_redis TERM
    stop_postgres fast
    if [[ -z "${QUINDLE_DEV_WATCHER:-}" && -f "$dir/watch.pid" ]]; then
      kill "$(cat "$dir/watch.pid")" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    sed -n '2,/^set -euo/p' "$self" | sed '$d' | sed 's/^# \{0,1\}//'
    [[ -z "$command" || "$command" == --help || "$command" == help ]] || exit 2
    ;;
esac
