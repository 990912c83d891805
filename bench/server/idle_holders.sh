#!/usr/bin/env bash
# Connections held open in silence, against two server binaries one after the
# other on the same machine: each on a fresh database with its default
# settings (2,048 connections), then bench_server_idle_holders against it:
# the normal client's p50 and p99 alone and among the holders.
#
#   bench/server/idle_holders.sh OLD NEW [HOLDERS] [DURATION]
set -euo pipefail
old="$1" new="$2" holders="${3:-3000}" duration="${4:-10}"
here="$(cd "$(dirname "$0")" && pwd)"
bench="${BENCH:-$here/../../build/bench/bench/server/bench_server_idle_holders}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
for which in old new; do
  bin="${!which}"
  port="$(free_port)"
  "$bin" --listen "127.0.0.1:$port" --db "$tmp/$which.sqlite" >"$tmp/$which.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  echo "== $which: $bin"
  "$bench" --port "$port" --holders "$holders" --duration "$duration"
  kill "$pid"
  wait "$pid" || true
done
