# Sourced by the scripts that run two quindle-server binaries side by side
# (compare_http.sh, writers.sh). Before sourcing: OLD and NEW (the binaries),
# PLAYERS, THREADS, OLD_ARGS and NEW_ARGS (options for one of them, as words).
# Makes a database of PLAYERS players and a file of ids ($WORK/ids.txt), then
# start_servers ROOM runs OLD on $OLD_PORT and NEW on $NEW_PORT, each on its
# own copy, with ROOM connections allowed per address (every wrk connection
# comes from 127.0.0.1). Everything stops, and $WORK goes, at exit.
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/bench/server/wrk_figures.sh"
SCRIPT=$(basename "$0")
OLD_PORT=18821
NEW_PORT=18822
command -v wrk >/dev/null || { echo "$SCRIPT: wrk is missing (apt-get install wrk)" >&2; exit 1; }
RANK=${RANK_BIN:-$(find "$(dirname "$NEW")/.." -type f -name bench_server_rank -perm -u+x | head -1)}
[[ -x "$RANK" ]] || { echo "$SCRIPT: bench_server_rank not found beside $NEW (set RANK_BIN)" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

"$RANK" --db "$WORK/old.sqlite" --players "$PLAYERS" --ids-out "$WORK/ids.txt" >/dev/null
cp "$WORK/old.sqlite" "$WORK/new.sqlite"

start_servers() {  # room
  # shellcheck disable=SC2086  # the extra options are words
  "$OLD" --listen "127.0.0.1:$OLD_PORT" --db "$WORK/old.sqlite" --threads "$THREADS" --max-connections-per-ip "$1" \
    $OLD_ARGS 2>"$WORK/old.log" &
  PIDS+=($!)
  # shellcheck disable=SC2086
  "$NEW" --listen "127.0.0.1:$NEW_PORT" --db "$WORK/new.sqlite" --threads "$THREADS" --max-connections-per-ip "$1" \
    $NEW_ARGS 2>"$WORK/new.log" &
  PIDS+=($!)
  for port in "$OLD_PORT" "$NEW_PORT"; do
    for _ in $(seq 1 600); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  done
}
