#!/usr/bin/python3
"""Write assets/manifest.txt: every resource the app may open, one a line,
"path kind width height" (drawing size in content units for pictures, 0 0
otherwise). Built from the generators' own tables, not by listing the folder,
so the asset test can tell a missing file from a stray one.

Usage: make_manifest.py OUT_ASSETS_DIR
"""
import os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ITEMS = list("abcdefghijklmnopqrstuvwxyz") + [str(i) for i in range(1, 11)]
SIGN_SIZE = 250


def entries():
    with open(os.path.join(HERE, "art", "pictures.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                path = line[1]
                yield path, os.path.splitext(path)[1][1:], int(line[2]), int(line[3])
    for item in ITEMS:
        yield "zorvik/%s.png" % item, "png", SIGN_SIZE, SIGN_SIZE
    yield "zorvik/labels.json", "json", 0, 0
    for item in ITEMS:
        yield "letter_sound/%s.mp3" % item, "mp3", 0, 0
    for name in ("Happy_Crossroads_full_mix_mp3", "drop1", "claphand", "lose", "tick"):
        yield "music/%s.mp3" % name, "mp3", 0, 0
    yield "music/explosion2.aac", "aac", 0, 0
    codes = subprocess.run([os.path.join(HERE, "flags", "codes.py")], check=True,
                           stdout=subprocess.PIPE, text=True).stdout.split()
    for code in codes:
        yield "country/%s.png" % code, "png", 20, 17
    yield "country/LICENSE.txt", "txt", 0, 0
    yield "country/names.txt", "txt", 0, 0
    for name in ("hand_landmark.onnx", "palm_detection.onnx"):
        yield "handmodel/" + name, "onnx", 0, 0
    yield "handmodel/LICENSE.txt", "txt", 0, 0
    yield "fonts/bold.ttf", "ttf", 0, 0
    yield "fonts/caption.ttf", "ttf", 0, 0
    yield "fonts/cjk.ttf", "ttf", 0, 0
    yield "fonts/LICENSES.txt", "txt", 0, 0
    yield "words/words.txt", "txt", 0, 0
    yield "words/LICENSES.txt", "txt", 0, 0
    yield "voc.sqlite", "sqlite", 0, 0
    for name in ("playerinfo", "levels", "ranking_data"):
        yield name + ".json", "json", 0, 0
    yield "manifest.txt", "txt", 0, 0


def main():
    with open(os.path.join(sys.argv[1], "manifest.txt"), "w") as f:
        f.write("# path kind width height (drawing size in content units; @2x and @4x files exist for pictures)\n")
        for path, kind, w, h in entries():
            f.write("%s %s %d %d\n" % (path, kind, w, h))


if __name__ == "__main__":
    main()
