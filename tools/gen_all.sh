#!/bin/sh
# Regenerate every resource of the app from the sources in tools/.
# Usage: tools/gen_all.sh [OUT_ASSETS_DIR]   (default: assets/ of this repository)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../assets}
mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "pictures";     /usr/bin/python3 "$here/art/render.py" "$out"
echo "desktop icons"; /usr/bin/python3 "$here/art/render.py" --icons "${ICONS_OUT:-$here/../packaging/icons}"
echo "sign pictures"; "$here/signs/make_signs.sh" "$out"
echo "flags";        "$here/flags/make_flags.sh" "$out"
echo "hand model";   /usr/bin/python3 "$here/handmodel/make_handmodel.py" "$out"
echo "sounds";       "$here/audio/encode.sh" "$out"
echo "fonts";        /usr/bin/python3 "$here/fonts/make_fonts.py" "$out" 2>/dev/null
echo "words";        /usr/bin/python3 "$here/words/make_words.py" "$out"
echo "seed files";   /usr/bin/python3 "$here/seeds/make_seeds.py" "$out"
echo "manifest";     /usr/bin/python3 "$here/make_manifest.py" "$out"
