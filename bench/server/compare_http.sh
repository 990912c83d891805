#!/usr/bin/env bash
# HTTP requests per second of two quindle-server binaries side by side, on
# copies of one database, in alternating rounds (the machine may be shared and
# noisy): the rank request (rank.lua), the player count, the ranking list,
# and the player count on a new connection per request. Needs wrk.
#
#   bench/server/compare_http.sh OLD_BINARY NEW_BINARY [PLAYERS] [ROUNDS]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OLD=$1 NEW=$2
PLAYERS=${3:-200000}
ROUNDS=${4:-3}
DURATION=${DURATION:-8}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-4}
command -v wrk >/dev/null || { echo "compare_http.sh: wrk is missing (apt-get install wrk)" >&2; exit 1; }
RANK=${RANK_BIN:-$(find "$(dirname "$NEW")/.." -type f -name bench_server_rank -perm -u+x | head -1)}
[[ -x "$RANK" ]] || { echo "compare_http.sh: bench_server_rank not found beside $NEW (set RANK_BIN)" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

"$RANK" --db "$WORK/old.sqlite" --players "$PLAYERS" --ids-out "$WORK/ids.txt" >/dev/null
cp "$WORK/old.sqlite" "$WORK/new.sqlite"
# wrk's connections all come from 127.0.0.1: room for them beside the per-address limit.
"$OLD" --listen 127.0.0.1:18821 --db "$WORK/old.sqlite" --threads "$THREADS" \
  --max-connections-per-ip $(( CONNECTIONS + 32 )) 2>"$WORK/old.log" &
PIDS+=($!)
"$NEW" --listen 127.0.0.1:18822 --db "$WORK/new.sqlite" --threads "$THREADS" \
  --max-connections-per-ip $(( CONNECTIONS + 32 )) 2>"$WORK/new.log" &
PIDS+=($!)
for port in 18821 18822; do
  for _ in $(seq 1 600); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
done

rps() {  # port, what
  local out
  case "$2" in
    rank) out=$(QUINDLE_BENCH_IDS="$WORK/ids.txt" wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" \
              -s "$ROOT/bench/server/rank.lua" "http://127.0.0.1:$1") ;;
    count) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" "http://127.0.0.1:$1/quindle/noofplayer.php") ;;
    list) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" "http://127.0.0.1:$1/quindle/ranking_all.php?") ;;
    close) out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" -H "Connection: close" \
               "http://127.0.0.1:$1/quindle/noofplayer.php") ;;
  esac
  # Refused (non-2xx) or dropped (socket errors) requests would flatter a figure.
  grep -E "Non-2xx|Socket errors" <<<"$out" | sed "s/^ */  port $1, $2: /" >&2 || true
  awk '/Requests\/sec/ { print $2 }' <<<"$out"
}

echo "requests per second, $THREADS threads, $CONNECTIONS connections, ${DURATION}s each, $PLAYERS players"
printf "%-6s %-5s %12s %12s %7s\n" round what old new new/old
for round in $(seq 1 "$ROUNDS"); do
  for what in rank count list close; do
    # Alternate which goes first, so neither always meets the other's aftermath.
    if (( round % 2 )); then o=$(rps 18821 $what); n=$(rps 18822 $what); else n=$(rps 18822 $what); o=$(rps 18821 $what); fi
    printf "%-6s %-5s %12s %12s %7.2f\n" "$round" "$what" "$o" "$n" "$(awk -v a="$o" -v b="$n" 'BEGIN { print b / a }')"
  done
done
