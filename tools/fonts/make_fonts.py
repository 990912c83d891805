#!/usr/bin/python3
"""Fonts the app ships so it never depends on the user's installed fonts.

bold.ttf: DejaVu Sans Bold, copied unchanged (Latin, Greek, Cyrillic).
caption.ttf: DejaVu Sans Mono Bold, copied unchanged (the card's caption: I and l apart).
cjk.ttf:  a subset of WenQuanYi Micro Hei holding the Chinese characters of the
          interface texts (cjk_chars.txt) and of the country names
          (country/names.txt), full Hiragana and Katakana, CJK
          punctuation, full-width forms and the 2350 Hangul syllables of KS X 1001.

Usage: make_fonts.py OUT_ASSETS_DIR
"""
import os, shutil, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CAPTION = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LIMIT = 2 * 1024 * 1024


def ks_x_1001_hangul():
    # EUC-KR is KS X 1001: the syllables it can encode are the common 2350.
    out = []
    for cp in range(0xAC00, 0xD7A4):
        try:
            chr(cp).encode("euc_kr")
            out.append(cp)
        except UnicodeEncodeError:
            pass
    return out


def unicodes(with_hangul, assets):
    with open(os.path.join(HERE, "cjk_chars.txt"), encoding="utf-8") as f:
        text = "".join(l for l in f if not l.startswith("#"))
    # The ranking board's country names (made by flags/country_names.py before the fonts).
    with open(country_names(assets), encoding="utf-8") as f:
        text += "".join(l for l in f if not l.startswith("#"))
    cps = {ord(c) for c in text if ord(c) > 0x2000}
    cps |= set(range(0x3000, 0x3040))   # CJK symbols and punctuation
    cps |= set(range(0x3040, 0x30A0))   # Hiragana
    cps |= set(range(0x30A0, 0x3100))   # Katakana
    cps |= set(range(0xFF00, 0xFFF0))   # full-width forms
    cps |= set(range(0x20, 0x7F))       # ASCII, so mixed strings don't fall back mid-word
    if with_hangul:
        cps |= set(range(0x3130, 0x3190))  # compatibility jamo
        cps |= set(ks_x_1001_hangul())
    return sorted(cps)


def country_names(assets):
    made = os.path.join(assets, "country", "names.txt")
    return made if os.path.exists(made) else os.path.join(HERE, "..", "..", "assets", "country", "names.txt")


def subset(dst, cps):
    arg = ",".join("U+%04X" % c for c in cps)
    subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", CJK, "--font-number=0",
                    "--unicodes=" + arg, "--output-file=" + dst, "--layout-features=*",
                    "--no-hinting", "--desubroutinize", "--name-IDs=*", "--name-legacy"],
                   check=True)


def main():
    out = os.path.join(sys.argv[1], "fonts")
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(BOLD, os.path.join(out, "bold.ttf"))
    shutil.copyfile(CAPTION, os.path.join(out, "caption.ttf"))
    dst = os.path.join(out, "cjk.ttf")
    subset(dst, unicodes(True, sys.argv[1]))
    if os.path.getsize(dst) > LIMIT:
        # Korean then falls back to the system; see LICENSES.txt.
        subset(dst, unicodes(False, sys.argv[1]))
    shutil.copyfile(os.path.join(HERE, "LICENSES.txt"), os.path.join(out, "LICENSES.txt"))


if __name__ == "__main__":
    main()
