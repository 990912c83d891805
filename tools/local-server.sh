# The local ranking server of ./run, sourced by it (and by its test). One server serves every
# ./run of the user: the first takes the lock beside the database and starts it, a later one uses
# it and leaves its log alone.
#
#   local_server_start SERVER_PROGRAM
#
# sets local_server_url (the address the app is to use) and local_server_pid (the server this
# call started, empty when it started none), and says on standard error what it did. The lock is
# held by file descriptor local_server_lock_fd, which the server inherits: it is held as long as
# that server lives. A program the server is not to hold it with closes it: `{local_server_lock_fd}>&-`.
# QUINDLE_PORT is the port to try first (default 8765); when another program has it, the next
# free one of the ten after it is taken.

local_server_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

local_server_start() {
  local program="$1"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/quindle"
  local state="${XDG_STATE_HOME:-$HOME/.local/state}/quindle"
  local log="$state/server.log" portfile="$state/server.port"
  local first="${QUINDLE_PORT:-8765}" port
  mkdir -p "$data" "$state"
  local_server_pid=""
  local_server_url="http://127.0.0.1:$first/"

  exec {local_server_lock_fd}>>"$data/server.lock"
  if ! flock -n "$local_server_lock_fd"; then
    exec {local_server_lock_fd}>&-
    port="$(cat "$portfile" 2>/dev/null || true)"
    if [[ "$port" =~ ^[0-9]+$ ]] && local_server_port_open "$port"; then
      local_server_url="http://127.0.0.1:$port/"
      echo "./run: the ranking server of another ./run is running ($local_server_url, log: $log); this app uses it" >&2
    else
      echo "./run: another ./run holds the ranking server ($data/server.lock) but it does not answer; this app runs without a server" >&2
    fi
    return 0
  fi

  port="$first"
  while local_server_port_open "$port" && [ "$port" -lt $((first + 10)) ]; do port=$((port + 1)); done
  if local_server_port_open "$port"; then
    echo "./run: ports $first to $port are all taken by other programs; this app runs without a server" >&2
    exec {local_server_lock_fd}>&-
    return 0
  fi
  [ "$port" = "$first" ] || echo "./run: port $first is taken by another program; the ranking server uses $port" >&2
  echo "$port" >"$portfile"
  local_server_url="http://127.0.0.1:$port/"
  "$program" --listen "127.0.0.1:$port" --db "$data/ranking.sqlite" >"$log" 2>&1 &
  local_server_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    if local_server_port_open "$port"; then
      echo "./run: ranking server at $local_server_url (log: $log)" >&2
      return 0
    fi
    kill -0 "$local_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "./run: the ranking server did not start: $(tail -n 1 "$log" 2>/dev/null); this app runs without a server" >&2
  kill "$local_server_pid" 2>/dev/null || true
  local_server_pid=""
  exec {local_server_lock_fd}>&-
  return 0
}
