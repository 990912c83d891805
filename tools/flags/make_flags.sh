#!/bin/sh
# Flags of every ISO 3166-1 country (Debian iso-codes) from the npm package
# flag-icons (MIT), rendered at 20x17 content units and the @2x/@4x densities, and the
# countries' names in the app's languages (country_names.py).
# Usage: make_flags.sh OUT_ASSETS_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
version=$(cat "$here/flag-icons.version")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm init -y >/dev/null && npm install --no-audit --no-fund --silent "flag-icons@$version" >/dev/null)
svgdir=$tmp/node_modules/flag-icons/flags/4x3
mkdir -p "$out/country"
cp "$tmp/node_modules/flag-icons/LICENSE" "$out/country/LICENSE.txt"
"$here/codes.py" | while read -r code; do
  lower=$(echo "$code" | tr 'A-Z' 'a-z')
  for s in 1 2 4; do
    case $s in 1) suf="";; 2) suf="@2x";; 4) suf="@4x";; esac
    # The 4:3 artwork is stretched a little to the 20:17 cell the ranking board draws.
    rsvg-convert -w $((20 * s)) -h $((17 * s)) "$svgdir/$lower.svg" -o "$out/country/$code$suf.png"
  done
done
"$here/country_names.py" "$out"
