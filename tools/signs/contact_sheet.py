#!/usr/bin/python3
"""Contact sheet of the 36 sign pictures that tools/signs/make_signs.sh drew
with the hand library: look-alikes side by side, each sign at card size and
as its tile (at twice the tile's size, as a phone shows it) with its label in
the corner that zorvik/labels.json gives, placed as the sign list places it.

Usage: contact_sheet.py ASSETS_DIR OUT.png
"""
import json, os, sys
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
NUMBERS = {str(i) for i in range(1, 11)}
CELL = 230          # the card-size picture
SCALE = 2           # device pixels per content unit for the tiles
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# As the sign list lays out a tile (content units): background, picture, label.
TILE = {"letter": (65, 50), "number": (75, 60)}
LABEL_SIZE, LABEL_RIM, CAP_HEIGHT = 30, 1.5, 0.73


def tile(assets, item, corner, background):
    kind = "number" if item in NUMBERS else "letter"
    bg_units, pic_units = TILE[kind]
    bg, pic = bg_units * SCALE, pic_units * SCALE
    out = background.resize((bg, bg), Image.LANCZOS)
    sign = Image.open(os.path.join(assets, "zorvik", item + "@2x.png")).convert("RGBA")
    off = (bg - pic) // 2
    out.alpha_composite(sign.resize((pic, pic), Image.LANCZOS), (off, off))
    draw = ImageDraw.Draw(out)
    font = ImageFont.truetype(FONT, LABEL_SIZE * SCALE)
    text = item.upper()
    width = draw.textlength(text, font=font) / SCALE
    # Beside the picture: out to the tile's edge, as the sign list sets it.
    beside = corner.endswith(" beside")
    corner = corner.split()[0]
    half = (bg_units if beside else pic_units) / 2 - LABEL_RIM
    dx = max(0.0, half - width / 2)
    dy = max(0.0, half - LABEL_SIZE * CAP_HEIGHT / 2)
    cx = bg_units / 2 + (dx if corner.endswith("right") else -dx)
    cy = bg_units / 2 + (dy if corner.startswith("bottom") else -dy)
    # "ms": the baseline's middle; the capital's middle lies half a cap height above it.
    draw.text((cx * SCALE, (cy + LABEL_SIZE * CAP_HEIGHT / 2) * SCALE), text, font=font, anchor="ms",
              fill=(255, 255, 255), stroke_width=int(LABEL_RIM * SCALE), stroke_fill=(70, 40, 15))
    return out


def main():
    assets, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "zorvik", "labels.json")) as f:
        corners = json.load(f)
    background = Image.open(os.path.join(assets, "images", "quindle_bg@2x.png")).convert("RGBA")
    cols = max(len(g[1].split()) for g in GROUPS)
    title_h, name_h, tile_h = 26, 34, TILE["number"][0] * SCALE
    cell_w = CELL + 10
    row_h = title_h + name_h + CELL + 6 + tile_h + 10
    sheet = Image.new("RGBA", (cols * cell_w + 20, len(GROUPS) * row_h + 20), (250, 244, 230, 255))
    draw = ImageDraw.Draw(sheet)
    name_font = ImageFont.truetype(FONT, 26)
    small = ImageFont.truetype(FONT, 16)
    y = 10
    for title, items in GROUPS:
        draw.text((14, y + 4), title, font=small, fill=(120, 80, 40))
        y += title_h
        for i, item in enumerate(items.split()):
            x = 10 + i * cell_w
            draw.text((x + cell_w // 2, y), item.upper(), font=name_font, fill=(74, 47, 27), anchor="mt")
            card = Image.open(os.path.join(assets, "zorvik", item + "@2x.png")).convert("RGBA")
            frame = Image.new("RGBA", (CELL, CELL), (236, 214, 178, 255))
            frame.alpha_composite(card.resize((CELL, CELL), Image.LANCZOS))
            sheet.alpha_composite(frame, (x + 5, y + name_h))
            t = tile(assets, item, corners.get(item, "top-left"), background)
            sheet.alpha_composite(t, (x + 5 + (CELL - t.width) // 2, y + name_h + CELL + 6))
        y += row_h - title_h
    sheet.convert("RGB").save(out, optimize=True)


if __name__ == "__main__":
    main()
