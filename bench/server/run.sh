#!/usr/bin/env bash
# Benchmarks of the ranking server, all on loopback and all bounded in time:
#  1. rank lookup at PLAYERS players (default 1,000,000), in-process: the
#     in-memory index beside SQL count(*) on the score index;
#  2. HTTP requests per second for the rank request (wrk) against one
#     server on SQLite with the ranks in memory, one server on PostgreSQL
#     with the ranks in Redis, and two such servers at once on the same two
#     (summed), beside redis-benchmark's ZREVRANK on a sorted set of the same
#     scores in that Redis; PostgreSQL and Redis are started for the run by
#     tools/dev-services.sh and stopped after it;
#  3. slow clients (200 connections trickling header lines) while a normal
#     request is timed; then the siege: 1,000 connections from 100 addresses
#     trickling a byte a second and reconnecting when dropped, with the p99
#     of normal requests.
# Needs wrk, redis-server, redis-tools, postgresql and sqlite3 (see README.md).
#
#   bench/server/run.sh                     builds into build-bench-server (Release)
#   BIN_DIR=path/with/binaries bench/server/run.sh   uses binaries built elsewhere
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/bench/server/wrk_figures.sh"
PLAYERS=${PLAYERS:-1000000}
PORT=${PORT:-18765}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-4}

for tool in wrk redis-server redis-cli redis-benchmark psql sqlite3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install wrk redis-server redis-tools postgresql sqlite3)" >&2; exit 1; }
done

if [[ -z "${BIN_DIR:-}" ]]; then
  BUILD="$ROOT/build-bench-server"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j8 --target quindle-server bench_server_rank bench_server_slow_clients >/dev/null
  BIN_DIR="$BUILD"
fi
find_bin() { find "$BIN_DIR" -type f -name "$1" -perm -u+x | head -1; }
SERVER=$(find_bin quindle-server)
RANK=$(find_bin bench_server_rank)
SLOW=$(find_bin bench_server_slow_clients)

WORK=$(mktemp -d)
SERVER_PIDS=()
DEV_DIR=""
cleanup() {
  for p in "${SERVER_PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  [[ -n "$DEV_DIR" ]] && "$ROOT/tools/dev-services.sh" down --dir "$DEV_DIR" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

wait_for_port() {  # port, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "run.sh: nothing listens on port $1" >&2
  exit 1
}

echo "== machine: $(nproc) cores, $(uname -r); wrk/redis-benchmark: $THREADS threads, $CONNECTIONS connections, ${DURATION}s"
echo
echo "== 1. rank lookup at $PLAYERS players, in-process"
"$RANK" --db "$WORK/bench.sqlite" --players "$PLAYERS" --ids-out "$WORK/ids.txt"

echo
echo "== 2. HTTP: the rank request (wrk) on $PLAYERS players, beside redis-benchmark's ZREVRANK on as many"
# A PostgreSQL and a Redis of this run's own, stopped at the end.
DEV_DIR=$(mktemp -d)
eval "$("$ROOT/tools/dev-services.sh" start --dir "$DEV_DIR" --watch $$)"
REDIS_PORT=${QUINDLE_RANKS##*:}
# The same players in PostgreSQL: the server makes the schema (and the empty
# ranks), the rows are copied in, then the ranks are built from them.
"$SERVER" --store "$QUINDLE_STORE" --ranks "$QUINDLE_RANKS" --rebuild-ranks 2>>"$WORK/server.log"
COLUMNS="id, name, country, gender, age, total_score, level_reached, score_seq, created_at, updated_at, score_at"
sqlite3 -csv "$WORK/bench.sqlite" "SELECT $COLUMNS FROM players" |
  psql -q "$QUINDLE_STORE" -c "\\copy players ($COLUMNS) FROM STDIN WITH (FORMAT csv)"
t0=$(date +%s.%N)
"$SERVER" --store "$QUINDLE_STORE" --ranks "$QUINDLE_RANKS" --rebuild-ranks 2>>"$WORK/server.log"
echo "PostgreSQL holds $(psql -qtA "$QUINDLE_STORE" -c "SELECT count(*) FROM players") players;" \
  "ranks built into Redis in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
# For redis-benchmark, whose members can only be numbers: the same scores
# under the members p:000000000000, p:000000000001, ...
sqlite3 "$WORK/bench.sqlite" "SELECT total_score FROM players" | awk '
  { line = line sprintf(" %d p:%012d", $1, NR - 1) }
  NR % 1000 == 0 { print "ZADD bench:players" line; line = "" }
  END { if (line != "") print "ZADD bench:players" line }' | redis-cli -p "$REDIS_PORT" --pipe | tail -1

# wrk's connections all come from 127.0.0.1: room for them beside the
# per-address limit.
serve() {  # port, options...
  local port=$1
  shift
  "$SERVER" --listen "127.0.0.1:$port" --threads "$THREADS" --max-connections-per-ip $(( CONNECTIONS + 32 )) "$@" \
    2>>"$WORK/server.log" &
  SERVER_PIDS+=($!)
  wait_for_port "$port" 60
}
stop_servers() {
  for p in "${SERVER_PIDS[@]}"; do kill -TERM "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  SERVER_PIDS=()
}
rank_wrk() {  # port -> "requests/s p50 p99"
  local out
  out=$(QUINDLE_BENCH_IDS="$WORK/ids.txt" wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency \
    -s "$ROOT/bench/server/requests.lua" "http://127.0.0.1:$1")
  warn_failures "port $1" "$out"
  echo "$(awk '/Requests\/sec/ { print $2 }' <<<"$out") $(p50_p99 "$out")"
}
# redis-benchmark's CSV: "test","rps","avg","min","p50","p95","p99","max".
redis_bench() {
  redis-benchmark -h 127.0.0.1 -p "$REDIS_PORT" -c "$CONNECTIONS" --threads "$THREADS" --csv "$@" |
    awk -F'"' 'NR == 2 { print $4, $10, $14 }'
}
# Redis answers from one thread: its own time per call bounds what any number
# of servers can get from it. Counted from here to the next reset.
reset_stats() { redis-cli -p "$REDIS_PORT" CONFIG RESETSTAT >/dev/null; }
per_call() { redis-cli -p "$REDIS_PORT" INFO commandstats | tr -d '\r' |
  awk -F'[:,=]' -v c="cmdstat_$1" '$1 == c { for (i = 2; i < NF; i += 2) if ($i == "usec_per_call") print $(i + 1) }'; }
ROWS=()
row() { ROWS+=("$1|$2|$(cut -d' ' -f1 /proc/loadavg)"); }

serve "$PORT" --db "$WORK/bench.sqlite"
row "one server, SQLite, ranks in memory" "$(rank_wrk "$PORT")"
stop_servers
reset_stats
ZREVRANK=$(redis_bench -n $(( 50000 * DURATION )) -r "$PLAYERS" ZREVRANK bench:players p:__rand_int__)
ZREVRANK_US=$(per_call zrevrank)
row "redis-benchmark ZREVRANK" "$ZREVRANK"
row "redis-benchmark PING (for scale)" "$(redis_bench -n $(( 50000 * DURATION )) -t ping_mbulk)"
# Each server rebuilds the ranks from the store as it starts, before it listens.
serve "$PORT" --store "$QUINDLE_STORE" --ranks "$QUINDLE_RANKS"
reset_stats
row "one server, PostgreSQL, ranks in Redis" "$(rank_wrk "$PORT")"
ONE_US="HGET $(per_call hget), ZCOUNT $(per_call zcount)"
serve $(( PORT + 1 )) --store "$QUINDLE_STORE" --ranks "$QUINDLE_RANKS"
reset_stats
# Both at once; their requests per second summed, the slower one's latencies.
rank_wrk "$PORT" >"$WORK/two.a" &
a=$!
rank_wrk $(( PORT + 1 )) >"$WORK/two.b"
wait "$a"
row "two servers on them, summed" "$(cat "$WORK/two.a" "$WORK/two.b" |
  awk '{ r += $1; if ($2 > p50) p50 = $2; if ($3 > p99) p99 = $3 } END { printf "%.2f %.3f %.3f", r, p50, p99 }')"
TWO_US="HGET $(per_call hget), ZCOUNT $(per_call zcount)"
stop_servers
echo "Redis's own time per call in us (one thread answers all): ZREVRANK $ZREVRANK_US; the rank request's" \
  "ZCOUNT and HGET (a second HGET for an entry not seen before): $ONE_US with one server, $TWO_US with two"
"$ROOT/tools/dev-services.sh" down --dir "$DEV_DIR"

printf "%-40s %12s %9s %9s %9s %6s\n" "" "requests/s" "p50 ms" "p99 ms" "/ZREVRANK" load
for r in "${ROWS[@]}"; do
  IFS='|' read -r what figures load <<<"$r"
  read -r rps p50 p99 <<<"$figures"
  printf "%-40s %12.0f %9.3f %9.3f %9.2f %6s\n" "$what" "$rps" "$p50" "$p99" "$(awk -v a="$rps" -v b="${ZREVRANK%% *}" 'BEGIN { print a / b }')" "$load"
done

echo
echo "== 3. slow clients (server defaults: 32 connections per address, 2048 in all, 10 s timeout, 5 s for a head);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$SERVER" --listen "127.0.0.1:$PORT" --db "$WORK/bench.sqlite" 2>>"$WORK/server.log" &
SERVER_PIDS+=($!)
wait_for_port "$PORT" 60
"$SLOW" --port "$PORT" --connections 200 --interval 3 --duration 12 --siege 1000 --addresses 100
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

stop_servers
echo
echo "server log, last lines:"
tail -3 "$WORK/server.log"
