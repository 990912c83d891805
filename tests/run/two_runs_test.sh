#!/usr/bin/env bash
# Two ./run at once: the first starts the server (on the next free port when another program has
# the configured one), the second says so and uses it without touching its log; once the first
# has ended, the next ./run starts its own.
#   two_runs_test.sh tools/local-server.sh quindle-server
set -uo pipefail
script="$1" server="$2"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

export XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state"
# A port nothing listens on, and the one after it free too; below the ephemeral range
# (32768 on), where the other tests' outgoing connections could take either meanwhile.
port=$((20000 + RANDOM % 12000))
while open "$port" || open $((port + 1)); do port=$((port + 2)); done
export QUINDLE_PORT="$port"

# Another program on the configured port: a server of its own on another database.
"$server" --listen "127.0.0.1:$port" --db "$tmp/other.sqlite" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do open "$port" && break; sleep 0.1; done

# The first ./run: starts the server, stays as long as its app would.
mkfifo "$tmp/first.go"
(
  source "$script"
  local_server_start "$server" 2>"$tmp/first.err"
  echo "$local_server_url $local_server_pid" >"$tmp/first.out"
  read -r _ <"$tmp/first.go"
  kill "$local_server_pid"
  wait
) &
first=$!
pids+=($first)
for _ in $(seq 100); do [ -s "$tmp/first.out" ] && break; sleep 0.1; done
read -r first_url first_server <"$tmp/first.out"
check "the first moves to the next free port" test "$first_url" = "http://127.0.0.1:$((port + 1))/"
check "and says why" grep -q "port $port is taken by another program" "$tmp/first.err"
check "its server listens" open $((port + 1))
log="$XDG_STATE_HOME/quindle/server.log"
check "its log is in the state folder" test -s "$log"
before="$(cat "$log")"

# The second ./run, while the first runs.
(
  source "$script"
  local_server_start "$server" 2>"$tmp/second.err"
  echo "$local_server_url ${local_server_pid:-none}" >"$tmp/second.out"
)
read -r second_url second_server <"$tmp/second.out"
check "the second uses the first one's server" test "$second_url" = "$first_url"
check "and starts none" test "$second_server" = none
check "and says so plainly" grep -q "the ranking server of another ./run is running ($first_url, log: $log); this app uses it" "$tmp/second.err"
check "the first one's log is untouched" test "$(cat "$log")" = "$before"
check "the first one's server still listens" kill -0 "$first_server"

# The first ends: the lock goes with its server, and the next ./run starts its own.
echo go >"$tmp/first.go"
wait "$first"
(
  source "$script"
  local_server_start "$server" 2>"$tmp/third.err"
  echo "$local_server_url ${local_server_pid:-none}" >"$tmp/third.out"
  kill "$local_server_pid"
)
read -r third_url third_server <"$tmp/third.out"
check "after it the next ./run starts a server" test "$third_server" != none
check "on the free port" test "$third_url" = "http://127.0.0.1:$((port + 1))/"

[ "$failures" = 0 ] || { for f in "$tmp"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }
