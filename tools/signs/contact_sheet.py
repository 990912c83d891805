#!/usr/bin/python3
"""Contact sheet of the 36 sign pictures, look-alikes side by side, labelled.

Usage: contact_sheet.py ZORVIK_DIR OUT.png
"""
import os, sys
from PIL import Image, ImageDraw, ImageFont

# Rows of signs that a learner could confuse; each row is read left to right.
GROUPS = [
    ("fists: the thumb's place", "a s t m n e"),
    ("two fingers up", "u r v 2 k h"),
    ("pointing", "d 1 z x g q"),
    ("orientation and loops", "p k l y i j"),
    ("three or more fingers", "w 6 3 4 b 5"),
    ("touching the thumb", "f 9 7 8 o c"),
    ("thumb", "10 a"),
]
CELL = 180
LABEL = 34
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def main():
    src, out = sys.argv[1], sys.argv[2]
    cols = max(len(g[1].split()) for g in GROUPS)
    title_h = 26
    w = cols * CELL + 20
    h = sum(title_h + CELL + LABEL for _ in GROUPS) + 20
    sheet = Image.new("RGB", (w, h), (250, 244, 230))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(FONT, 26)
    small = ImageFont.truetype(FONT, 16)
    tile = Image.open(os.path.join(os.path.dirname(src.rstrip("/")), "images", "quindle_bg@2x.png")).convert("RGBA")
    y = 10
    for title, items in GROUPS:
        draw.text((14, y + 4), title, font=small, fill=(120, 80, 40))
        y += title_h
        for i, item in enumerate(items.split()):
            x = 10 + i * CELL
            cell = tile.resize((CELL - 12, CELL - 12), Image.LANCZOS)
            sign = Image.open(os.path.join(src, item + "@2x.png")).convert("RGBA").resize((CELL - 24, CELL - 24), Image.LANCZOS)
            cell.alpha_composite(sign, (6, 6))
            sheet.paste(cell, (x + 6, y), cell)
            draw.text((x + CELL // 2, y + CELL + 2), item.upper(), font=font, fill=(74, 47, 27), anchor="mt")
        y += CELL + LABEL
    sheet.save(out, optimize=True)


if __name__ == "__main__":
    main()
