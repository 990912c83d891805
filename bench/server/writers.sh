#!/usr/bin/env bash
# Reads under writers, two quindle-server binaries side by side on copies of
# one database, in alternating rounds (the machine may be shared and noisy):
# the rank request's p50 and p99 with no other traffic, then again while
# WRITERS connections send score writes as fast as they are answered, and the
# writes per second they got. Needs wrk.
#
#   bench/server/writers.sh OLD_BINARY NEW_BINARY [PLAYERS] [ROUNDS]
#
# OLD_ARGS and NEW_ARGS add options for one binary only. The new binary limits
# score writes per address and per player: those limits are raised here, since
# every writer comes from 127.0.0.1 (an older binary without the options needs
# NEW_ARGS= or OLD_ARGS= as it is).
set -euo pipefail

OLD=$1 NEW=$2
PLAYERS=${3:-200000}
ROUNDS=${4:-3}
DURATION=${DURATION:-8}
WRITERS=${WRITERS:-64}
READERS=${READERS:-4}
THREADS=${THREADS:-4}
OLD_ARGS=${OLD_ARGS:-}
NEW_ARGS=${NEW_ARGS---address-write-burst 1000000 --address-writes-per-minute 1000000 --write-burst 1000000 --writes-per-minute 1000000}
source "$(dirname "$0")/two_servers.sh"
start_servers $(( WRITERS + READERS + 32 ))

reads() {  # port -> "p50 p99" in ms
  local out
  out=$(QUINDLE_BENCH_IDS="$WORK/ids.txt" wrk -t1 -c"$READERS" -d"${DURATION}s" --latency \
    -s "$ROOT/bench/server/requests.lua" "http://127.0.0.1:$1")
  warn_failures "port $1, reads" "$out"
  p50_p99 "$out"
}

measure() {  # port -> "alone_p50 alone_p99 busy_p50 busy_p99 writes_per_s"
  local alone busy out
  alone=$(reads "$1")
  # The writers start first and stop last, so the reads meet them all along.
  QUINDLE_BENCH_IDS="$WORK/ids.txt" QUINDLE_BENCH_REQUEST=score wrk -t"$THREADS" -c"$WRITERS" -d"$(( DURATION + 2 ))s" \
    -s "$ROOT/bench/server/requests.lua" "http://127.0.0.1:$1" >"$WORK/writers.out" &
  local writers=$!
  sleep 1
  busy=$(reads "$1")
  wait "$writers"
  out=$(cat "$WORK/writers.out")
  warn_failures "port $1, writes" "$out"
  echo "$alone $busy $(awk '/Requests\/sec/ { printf "%.0f", $2 }' <<<"$out")"
}

echo "rank request with $READERS connections, alone and beside $WRITERS writing connections;" \
  "$THREADS server threads, ${DURATION}s each, $PLAYERS players; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-6s %-4s %10s %10s %10s %10s %10s\n" round bin "alone p50" "alone p99" "busy p50" "busy p99" "writes/s"
for round in $(seq 1 "$ROUNDS"); do
  # Alternate which goes first, so neither always meets the other's aftermath.
  if (( round % 2 )); then order="old new"; else order="new old"; fi
  for which in $order; do
    port=$([[ $which == old ]] && echo "$OLD_PORT" || echo "$NEW_PORT")
    read -r a50 a99 b50 b99 w <<<"$(measure "$port")"
    printf "%-6s %-4s %8.3fms %8.3fms %8.3fms %8.3fms %10s   (load %s)\n" "$round" "$which" "$a50" "$a99" "$b50" "$b99" \
      "$w" "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
