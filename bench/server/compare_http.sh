#!/usr/bin/env bash
# HTTP requests per second of two quindle-server binaries side by side, on
# copies of one database, in alternating rounds (the machine may be shared and
# noisy): the rank request (requests.lua), the player count, the ranking list,
# and the player count on a new connection per request. Needs wrk.
#
#   bench/server/compare_http.sh OLD_BINARY NEW_BINARY [PLAYERS] [ROUNDS]
set -euo pipefail

OLD=$1 NEW=$2
PLAYERS=${3:-200000}
ROUNDS=${4:-3}
DURATION=${DURATION:-8}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-4}
OLD_ARGS=${OLD_ARGS:-}
NEW_ARGS=${NEW_ARGS:-}
source "$(dirname "$0")/two_servers.sh"
start_servers $(( CONNECTIONS + 32 ))

rps() {  # port, what
  local out
  case "$2" in
    rank) out=$(QUINDLE_BENCH_IDS="$WORK/ids.txt" wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" \
              -s "$ROOT/bench/server/requests.lua" "http://127.0.0.1:$1") ;;
    count) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" "http://127.0.0.1:$1/quindle/noofplayer.php") ;;
    list) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" "http://127.0.0.1:$1/quindle/ranking_all.php?") ;;
    close) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" -H "Connection: close" \
               "http://127.0.0.1:$1/quindle/noofplayer.php") ;;
  esac
  warn_failures "port $1, $2" "$out"
  awk '/Requests\/sec/ { print $2 }' <<<"$out"
}

echo "requests per second, $THREADS threads, $CONNECTIONS connections, ${DURATION}s each, $PLAYERS players"
printf "%-6s %-5s %12s %12s %7s\n" round what old new new/old
for round in $(seq 1 "$ROUNDS"); do
  for what in rank count list close; do
    # Alternate which goes first, so neither always meets the other's aftermath.
    if (( round % 2 )); then o=$(rps "$OLD_PORT" $what); n=$(rps "$NEW_PORT" $what); else n=$(rps "$NEW_PORT" $what); o=$(rps "$OLD_PORT" $what); fi
    printf "%-6s %-5s %12s %12s %7.2f\n" "$round" "$what" "$o" "$n" "$(awk -v a="$o" -v b="$n" 'BEGIN { print b / a }')"
  done
done
