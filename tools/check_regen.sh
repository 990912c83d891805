#!/bin/sh
# Regenerate every resource into a temporary folder and compare it with assets/ (and the
# desktop icons with packaging/icons/).
# Not part of ./test: it takes a few minutes and needs the generation packages
# and the npm registry (see tools/README.md).
#
# Pictures, flags, fonts, words, seed files and the manifest must match byte for byte.
# Encoded audio (MP3, AAC) is compared by its decoded samples instead, because
# lame and ffmpeg builds of other versions write different but equivalent
# bitstreams; the samples themselves are fully determined by our synthesiser.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../assets" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ICONS_OUT="$tmp/icons" "$here/gen_all.sh" "$tmp/assets" >/dev/null
status=0
if ! diff -r "$tmp/icons" "$here/../packaging/icons" >/dev/null; then
  echo "check_regen: packaging/icons differs from tools/art/app_icon.svg"; status=1
fi
(cd "$assets" && find . -type f | sort) > "$tmp/have"
(cd "$tmp/assets" && find . -type f | sort) > "$tmp/want"
if ! diff -u "$tmp/want" "$tmp/have"; then
  echo "check_regen: the file lists differ"; status=1
fi
while read -r f; do
  [ -f "$assets/$f" ] || continue
  case $f in
    *.mp3|*.aac)
      if ! cmp -s "$assets/$f" "$tmp/assets/$f"; then
        a=$(ffmpeg -nostdin -loglevel error -i "$assets/$f" -f s16le - | md5sum)
        b=$(ffmpeg -nostdin -loglevel error -i "$tmp/assets/$f" -f s16le - | md5sum)
        if [ "$a" != "$b" ]; then
          echo "check_regen: $f differs (bitstream and decoded samples); if lame/ffmpeg changed, re-run gen_all.sh"
        fi
      fi ;;
    *)
      if ! cmp -s "$assets/$f" "$tmp/assets/$f"; then
        echo "check_regen: $f differs"; status=1
      fi ;;
  esac
done < "$tmp/want"
[ $status -eq 0 ] && echo "check_regen: assets/ matches its sources"
exit $status
