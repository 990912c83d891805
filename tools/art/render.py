#!/usr/bin/python3
"""Render every SVG of pictures.txt into OUT at 1x, 2x and 4x; with --icons, the app's icon
at the desktop's icon sizes into OUT/hicolor/NxN/apps/.

Usage: render.py OUT_ASSETS_DIR
       render.py --icons OUT_ICONS_DIR
"""
import io, os, subprocess, sys
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SCALES = ((1, ""), (2, "@2x"), (4, "@4x"))
# The sizes of the freedesktop hicolor theme that menus, docks and software centres ask for.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
ICON_SOURCE = "app_icon.svg"
ICON_NAME = "org.quindle.Quindle"


def density_path(path, suffix):
    stem, ext = os.path.splitext(path)
    return stem + suffix + ext


def rows():
    with open(os.path.join(HERE, "pictures.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                yield line[0], line[1], int(line[2]), int(line[3]), "quant" in line[4:]


def render(svg, w, h):
    png = subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), svg],
                         check=True, stdout=subprocess.PIPE).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def save_png(img, dst, quant):
    img.save(dst, optimize=True)
    if quant:
        # 256 colours are plenty for wood grain and soft gradients; --speed 1 is deterministic.
        subprocess.run(["pngquant", "--force", "--speed", "1", "--strip", "--quality", "60-95",
                        "--output", dst, dst], check=True)


def icons(out):
    for size in ICON_SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        save_png(render(os.path.join(HERE, ICON_SOURCE), size, size),
                 os.path.join(folder, ICON_NAME + ".png"), False)


def main():
    if sys.argv[1] == "--icons":
        icons(sys.argv[2])
        return
    out = sys.argv[1]
    for src, path, w, h, quant in rows():
        for s, suffix in SCALES:
            dst = os.path.join(out, density_path(path, suffix))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            img = render(os.path.join(HERE, src), w * s, h * s)
            if dst.endswith(".jpg"):
                flat = Image.new("RGB", img.size, (255, 255, 255))
                flat.paste(img, mask=img.split()[3])
                flat.save(dst, quality=90, optimize=True)
            else:
                save_png(img, dst, quant)


if __name__ == "__main__":
    main()
