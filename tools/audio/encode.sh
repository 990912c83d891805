#!/bin/sh
# Synthesise and encode every sound into OUT_ASSETS_DIR.
# Usage: encode.sh OUT_ASSETS_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/synth.py" "$tmp/fx"
/usr/bin/python3 "$here/letters.py" "$tmp/letters"
mkdir -p "$out/music" "$out/letter_sound"
mp3() { lame --quiet --noreplaygain "$@"; }
for f in "$tmp"/letters/*.wav; do
  n=$(basename "$f" .wav)
  mp3 -m m -b 48 "$f" "$out/letter_sound/$n.mp3"
done
for n in drop1 claphand lose tick; do
  mp3 -m m -b 96 "$tmp/fx/$n.wav" "$out/music/$n.mp3"
done
# The LAME header tells players the encoder delay to skip; the loop keeps its tail samples at the start,
# so the encoder's small lead-in is the only seam and it is faded, not clicked.
mp3 -m j -b 96 "$tmp/fx/music.wav" "$out/music/Happy_Crossroads_full_mix_mp3.mp3"
ffmpeg -nostdin -loglevel error -y -i "$tmp/fx/explosion2.wav" -ac 1 -c:a aac -b:a 96k \
  -flags +bitexact -fflags +bitexact -f adts "$out/music/explosion2.aac"
