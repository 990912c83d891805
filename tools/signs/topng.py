#!/usr/bin/python3
"""Turn the renderer's raw RGBA into the three PNG densities of one sign.

Usage: topng.py IN.rgba OUT_STEM    (writes OUT_STEM.png, @2x.png, @4x.png)
"""
import subprocess, sys
from PIL import Image


def load(path):
    with open(path, "rb") as f:
        header = f.readline().split()
        w, h = int(header[1]), int(header[2])
        return Image.frombytes("RGBA", (w, h), f.read(w * h * 4))


def main():
    big = load(sys.argv[1])
    stem = sys.argv[2]
    for size, suffix in ((1000, "@4x"), (500, "@2x"), (250, "")):
        img = big if big.size[0] == size else big.resize((size, size), Image.LANCZOS)
        out = stem + suffix + ".png"
        img.save(out, optimize=True)
        # 256 colours keep the 36 signs within the phone budget; --speed 1 is deterministic.
        subprocess.run(["pngquant", "--force", "--speed", "1", "--strip", "--quality", "70-98",
                        "--output", out, out], check=True)


if __name__ == "__main__":
    main()
