#!/bin/sh
# Sign pictures zorvik/*.png at 250, 500 and 1000 px and the tiles' label corners
# zorvik/labels.json, drawn by the hand library (hand/) through quindle-signs.
# Usage: make_signs.sh OUT_ASSETS_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Only the hand library and the tool: a release build of their own.
cmake -S "$root" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DQUINDLE_SKIP="signcheck;net;app;server;bench" >/dev/null
cmake --build "$tmp/build" --target quindle-signs -j"${JOBS:-4}" >/dev/null
mkdir -p "$tmp/raw" "$out/zorvik"
"$tmp/build/tools/quindle-signs" "$tmp/raw" 1000
for f in "$tmp"/raw/*.rgba; do
  s=$(basename "$f" .rgba)
  /usr/bin/python3 "$here/topng.py" "$f" "$out/zorvik/$s"
done
cp "$tmp/raw/labels.json" "$out/zorvik/labels.json"
