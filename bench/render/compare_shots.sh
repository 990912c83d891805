#!/usr/bin/env bash
# Screenshots of every screen from two builds of the app under the driver, the same commands and
# seed for both, then compared pixel by pixel. Each screen is shot twice in a row: the second
# frame is the one drawn from the renderer's cached copies. Both builds read the same resource
# folder (by default this checkout's assets), so only the drawing can differ, whatever the age of
# either build.
# Usage: bench/render/compare_shots.sh [--resources DIR] BASE_QUINDLE NEW_QUINDLE SHOT_DIFF OUT_DIR
set -euo pipefail
resources="$(cd "$(dirname "$0")/../../assets" && pwd)"
if [ "${1:-}" = --resources ]; then
  resources="$(cd "$2" && pwd)"
  shift 2
fi
if [ $# -ne 4 ]; then
  echo "usage: $0 [--resources DIR] BASE_QUINDLE NEW_QUINDLE SHOT_DIFF OUT_DIR" >&2
  exit 2
fi
base="$1" new="$2" diff="$3" out="$4"
mkdir -p "$out"
# name, then the driver commands after the first half second on the menu
screens=(
  "menu|"
  "letters|{\"op\":\"tap\",\"name\":\"letters\"} {\"op\":\"advance\",\"ms\":1500}"
  "numbers|{\"op\":\"tap\",\"name\":\"numbers\"} {\"op\":\"advance\",\"ms\":1500}"
  "practice|{\"op\":\"tap\",\"name\":\"practice\"} {\"op\":\"advance\",\"ms\":1500}"
  "fuse|{\"op\":\"tap\",\"name\":\"play\"} {\"op\":\"advance\",\"ms\":12000}"
  "explosion|{\"op\":\"tap\",\"name\":\"play\"} {\"op\":\"advance\",\"ms\":26500}"
  "ranking|{\"op\":\"tap\",\"name\":\"ranking\"} {\"op\":\"advance\",\"ms\":3000}"
  "player|{\"op\":\"tap\",\"name\":\"player\"} {\"op\":\"advance\",\"ms\":1500}"
)
pairs=()
for entry in "${screens[@]}"; do
  name="${entry%%|*}" cmds="${entry#*|}"
  for side in base new; do
    bin="$base"; [ "$side" = new ] && bin="$new"
    docs="$(mktemp -d)"
    {
      echo '{"op":"advance","ms":500}'
      for c in $cmds; do echo "$c"; done
      echo "{\"op\":\"screenshot\",\"path\":\"$out/$name-$side-1.png\"}"
      echo "{\"op\":\"screenshot\",\"path\":\"$out/$name-$side-2.png\"}"
      echo '{"op":"quit"}'
    } | "$bin" --driver --resources "$resources" --documents "$docs" --seed 7 --server http://127.0.0.1:9/ >/dev/null 2>&1
    rm -rf "$docs"
  done
  pairs+=("$out/$name-base-1.png" "$out/$name-new-1.png" "$out/$name-base-2.png" "$out/$name-new-2.png")
done
"$diff" "${pairs[@]}"
