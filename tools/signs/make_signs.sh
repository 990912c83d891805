#!/bin/sh
# Sign pictures zorvik/*.png at 250, 500 and 1000 px, from poses.txt.
# Usage: make_signs.sh OUT_ASSETS_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++17 -o "$tmp/hand" "$here/hand.cpp" -lpthread
mkdir -p "$out/zorvik"
for s in a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9 10; do
  "$tmp/hand" "$here/poses.txt" "$s" "${SIGN_SIZE:-1000}" "$tmp/$s.rgba"
  /usr/bin/python3 "$here/topng.py" "$tmp/$s.rgba" "$out/zorvik/$s"
done
