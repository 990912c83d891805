#!/usr/bin/env bash
# Installs the Debian packages that are missing from the lists in tools/packages/.
# Usage: tools/install-deps.sh run|test|build|LIST...   (LIST: a file name in tools/packages
# without .txt). Works as root or as a user with sudo.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)/packages"
[ $# -gt 0 ] || set -- test
lists=()
for want in "$@"; do
  case "$want" in
    build) lists+=(build) ;;
    run) lists+=(build runtime-app runtime-server) ;;
    test) lists+=(build runtime-app runtime-server test) ;;
    *)
      [ -f "$here/$want.txt" ] || { echo "install-deps: no list $want in $here" >&2; exit 2; }
      lists+=("$want")
      ;;
  esac
done
files=()
for l in "${lists[@]}"; do files+=("$here/$l.txt"); done
mapfile -t wanted < <(cat "${files[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
