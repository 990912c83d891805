#!/usr/bin/env bash
# Resident memory over the driver's tour of every screen, for one or more builds side by side:
# the menu, the profile, both lists and a card of each, practice, the challenge, the board, word
# reading, progress, review, the sign check with a camera, and back to the menu. After each screen
# it reads the app's resident set (VmRSS) and at the end its peak (VmHWM), and prints for each
# build the first menu, the peak, the menu at the end and its ratio to the first.
# Usage: bench/tour/tour.sh [--rounds N] [--steps] QUINDLE...   (several builds: compared in one run)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
resources="$(cd "$here/../../assets" && pwd)"
rounds=1 steps=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --steps) steps=1; shift ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: $0 [--rounds N] [--steps] QUINDLE..." >&2
  exit 2
fi
# A live camera: a folder of frames showing a sign, played at 30 a second.
camera="$(mktemp -d)"
trap 'rm -rf "$camera"' EXIT
for i in 1 2 3 4; do cp "$resources/images/1.jpg" "$camera/frame$i.jpg"; done

# Each step: its name, then the driver commands that lead there from the screen before.
tour=(
  "menu|{\"op\":\"advance\",\"ms\":1000}"
  "profile|{\"op\":\"tap\",\"name\":\"player\"} {\"op\":\"advance\",\"ms\":1500}"
  "menu|HOME"
  "letters|{\"op\":\"tap\",\"name\":\"letters\"} {\"op\":\"advance\",\"ms\":1500}"
  "letter_card|{\"op\":\"tap\",\"name\":\"tile_b\"} {\"op\":\"advance\",\"ms\":1500}"
  "next_card|{\"op\":\"key\",\"key\":\"right\"} {\"op\":\"advance\",\"ms\":1500} {\"op\":\"key\",\"key\":\"right\"} {\"op\":\"advance\",\"ms\":1500}"
  "sign_check|{\"op\":\"tap\",\"name\":\"try_sign\"} {\"op\":\"advance\",\"ms\":3000}"
  "menu|HOME"
  "numbers|{\"op\":\"tap\",\"name\":\"numbers\"} {\"op\":\"advance\",\"ms\":1500}"
  "number_card|{\"op\":\"tap\",\"name\":\"tile_10\"} {\"op\":\"advance\",\"ms\":2500}"
  "menu|HOME"
  "practice|{\"op\":\"tap\",\"name\":\"practice\"} {\"op\":\"advance\",\"ms\":3000}"
  "menu|HOME"
  "challenge|{\"op\":\"tap\",\"name\":\"play\"} {\"op\":\"advance\",\"ms\":27000}"
  "menu|HOME"
  "board|{\"op\":\"tap\",\"name\":\"ranking\"} {\"op\":\"advance\",\"ms\":3000}"
  "menu|HOME"
  "words|{\"op\":\"tap\",\"name\":\"words\"} {\"op\":\"advance\",\"ms\":6000}"
  "menu|HOME"
  "progress|{\"op\":\"tap\",\"name\":\"progress\"} {\"op\":\"advance\",\"ms\":1500}"
  "review|{\"op\":\"tap\",\"name\":\"review\"} {\"op\":\"advance\",\"ms\":1500}"
  "menu|HOME"
)

kib() { awk -v k="$1" '$1 == k":" { print $2 }' "/proc/$2/status"; }

# One command to the app, its answer in $answer; TOUR_LOG, when set, names a file that gets every
# command sent (to replay the same tour under a profiler).
send() {
  echo "$1" >&"${APP[1]}"
  [ -n "${TOUR_LOG:-}" ] && echo "$1" >>"$TOUR_LOG"
  read -r answer <&"${APP[0]}"
  case "$answer" in *'"ok":false'*) echo "tour: $1: $answer" >&2 ;; esac
}

# One tour of `bin`; prints "first_menu peak last_menu" in KiB (and each step with --steps).
one_tour() {
  local bin="$1" docs
  docs="$(mktemp -d)"
  coproc APP { exec "$bin" --driver --resources "$resources" --documents "$docs" --seed 7 \
    --server http://127.0.0.1:9/ --camera "$camera" 2>/dev/null; }
  local pid=$APP_PID first="" last="" entry name cmds c
  for entry in "${tour[@]}"; do
    name="${entry%%|*}" cmds="${entry#*|}"
    # HOME: the home button (escape, or a tap where escape is not taken) until the menu shows.
    if [ "$cmds" = HOME ]; then
      for _ in 1 2 3 4; do
        send '{"op":"scene"}'
        case "$answer" in *'"scr_main"'*) break ;; esac
        send '{"op":"key","key":"escape"}'
        case "$answer" in *'"taken":false'*) send '{"op":"tap","name":"home"}' ;; esac
        send '{"op":"advance","ms":1500}'
      done
      cmds=""
    fi
    for c in $cmds '{"op":"screenshot","path":"'"$docs"'/shot.png"}'; do send "$c"; done
    last="$(kib VmRSS "$pid")"
    [ -z "$first" ] && first="$last"
    if [ "$steps" = 1 ]; then
      send '{"op":"scene"}'
      printf '  %-12s %8.1f MiB  %s\n' "$name" "$(echo "$last / 1024" | bc -l)" "$answer" >&2
    fi
  done
  local peak
  peak="$(kib VmHWM "$pid")"
  echo '{"op":"quit"}' >&"${APP[1]}"
  wait "$pid" || true
  rm -rf "$docs"
  echo "$first $peak $last"
}

for ((r = 1; r <= rounds; ++r)); do
  for bin in "$@"; do
    read -r first peak last < <(one_tour "$bin")
    awk -v b="$bin" -v f="$first" -v p="$peak" -v l="$last" 'BEGIN {
      printf "%-50s first menu %6.1f MiB  peak %6.1f MiB  last menu %6.1f MiB (%.2f x first)\n",
             b, f / 1024, p / 1024, l / 1024, l / f }'
  done
done
