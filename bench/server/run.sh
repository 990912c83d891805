#!/usr/bin/env bash
# Benchmarks of the ranking server, all on loopback and all bounded in time:
#  1. rank lookup at PLAYERS players (default 1,000,000), in-process: the
#     in-memory index beside SQL count(*) on the score index;
#  2. HTTP requests per second for the rank request (wrk) beside
#     redis-benchmark's ZREVRANK on a sorted set of the same size;
#  3. slow clients (200 connections trickling header lines) while a normal
#     request is timed; then the siege: 1,000 connections from 100 addresses
#     trickling a byte a second and reconnecting when dropped, with the p99
#     of normal requests.
# Needs wrk, redis-server and redis-tools (see README.md).
#
#   bench/server/run.sh                     builds into build-bench-server (Release)
#   BIN_DIR=path/with/binaries bench/server/run.sh   uses binaries built elsewhere
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PLAYERS=${PLAYERS:-1000000}
PORT=${PORT:-18765}
REDIS_PORT=${REDIS_PORT:-16379}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-4}

for tool in wrk redis-server redis-cli redis-benchmark; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install wrk redis-server redis-tools)" >&2; exit 1; }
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
SERVER_PID=""
REDIS_PID=""
cleanup() {
  [[ -n "$SERVER_PID" ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [[ -n "$REDIS_PID" ]] && kill "$REDIS_PID" 2>/dev/null && wait "$REDIS_PID" 2>/dev/null || true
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
echo "== 2a. HTTP: rank request through quindle-server (wrk)"
# wrk's connections all come from 127.0.0.1: room for them beside the
# per-address limit.
"$SERVER" --listen "127.0.0.1:$PORT" --db "$WORK/bench.sqlite" --threads "$THREADS" \
  --max-connections-per-ip $(( CONNECTIONS + 32 )) 2>"$WORK/server.log" &
SERVER_PID=$!
wait_for_port "$PORT" 60
QUINDLE_BENCH_IDS="$WORK/ids.txt" wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency \
  -s "$ROOT/bench/server/rank.lua" "http://127.0.0.1:$PORT" | grep -E "Requests/sec|Latency|50%|99%|requests in|Non-2xx"

echo
echo "== 2b. redis: ZREVRANK on a sorted set of $PLAYERS members (redis-benchmark)"
redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save "" --appendonly no --protected-mode yes \
  --logfile "$WORK/redis.log" &
REDIS_PID=$!
wait_for_port "$REDIS_PORT" 20
# The same score spread as the database: multiples of 100 up to 100,000.
awk -v n="$PLAYERS" 'BEGIN { srand(1); for (i = 0; i < n; i += 1000) {
    line = "ZADD players"; for (j = i; j < i + 1000 && j < n; j++) line = line sprintf(" %d p:%012d", int(rand() * 1001) * 100, j);
    print line } }' | redis-cli -p "$REDIS_PORT" --pipe | tail -1
echo "members: $(redis-cli -p "$REDIS_PORT" ZCARD players)"
# -q prints one summary line per test after progress lines ended by \r.
redis_bench() { redis-benchmark -h 127.0.0.1 -p "$REDIS_PORT" -c "$CONNECTIONS" --threads "$THREADS" -q "$@" | tr '\r' '\n' | grep -v '^ *$' | tail -1; }
redis_bench -n $(( 50000 * DURATION )) -r "$PLAYERS" ZREVRANK players p:__rand_int__
echo "for scale, the same client and server doing nothing (PING):"
redis_bench -n $(( 50000 * DURATION )) -t ping_mbulk
kill "$REDIS_PID"; wait "$REDIS_PID" 2>/dev/null || true; REDIS_PID=""

echo
echo "== 3. slow clients (server defaults: 32 connections per address, 2048 in all, 10 s timeout, 5 s for a head)"
kill -TERM "$SERVER_PID"; wait "$SERVER_PID" || true
"$SERVER" --listen "127.0.0.1:$PORT" --db "$WORK/bench.sqlite" 2>>"$WORK/server.log" &
SERVER_PID=$!
wait_for_port "$PORT" 60
"$SLOW" --port "$PORT" --connections 200 --interval 3 --duration 12 --siege 1000 --addresses 100

kill -TERM "$SERVER_PID"; wait "$SERVER_PID" || true; SERVER_PID=""
echo
echo "server log, last lines:"
tail -3 "$WORK/server.log"
