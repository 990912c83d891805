#!/bin/sh
# Sign pictures zorvik/*.png at 250, 500 and 1000 px.
# Usage: make_signs.sh OUT_ASSETS_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/zorvik"
/usr/bin/python3 - "$out/zorvik" <<'PY'
import sys
from PIL import Image, ImageDraw, ImageFont
items = list("abcdefghijklmnopqrstuvwxyz") + [str(i) for i in range(1, 11)]
for it in items:
    for s, suf in ((1, ""), (2, "@2x"), (4, "@4x")):
        n = 250 * s
        im = Image.new("RGBA", (n, n), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        f = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 120 * s)
        d.text((n / 2, n / 2), it.upper(), font=f, fill=(200, 120, 60, 255), anchor="mm")
        im.save("%s/%s%s.png" % (sys.argv[1], it, suf))
PY
