#!/usr/bin/python3
"""Write assets/words/words.txt, the reading screen's list, from words.txt and names.txt: one
entry a line, "word length kind" (kind "word" or "name"), the words first, each part in
alphabetical order; and assets/words/LICENSES.txt. Stops with a message, writing nothing, when
an entry is not 3 to 10 letters a to z, is listed twice, or is on blocklist.txt.

Usage: make_words.py OUT_ASSETS_DIR
"""
import os, re, shutil, sys

from choose_words import read_list

HERE = os.path.dirname(os.path.abspath(__file__))
LETTERS = re.compile(r"^[a-z]{3,10}$")


def main():
    blocked = set(read_list("blocklist.txt"))
    seen, lines, bad = set(), [], []
    for source, kind in (("words.txt", "word"), ("names.txt", "name")):
        for entry in sorted(read_list(source)):
            if not LETTERS.match(entry):
                bad.append("%s: %r is not 3 to 10 letters a to z" % (source, entry))
            elif entry in seen:
                bad.append("%s: %r is listed twice" % (source, entry))
            elif entry in blocked:
                bad.append("%s: %r is on blocklist.txt" % (source, entry))
            seen.add(entry)
            lines.append("%s %d %s\n" % (entry, len(entry), kind))
    if bad:
        sys.exit("make_words.py: " + "\n".join(bad))
    out = os.path.join(sys.argv[1], "words")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "words.txt"), "w") as f:
        f.write("# word length kind (word or name); made by tools/words/make_words.py\n")
        f.writelines(lines)
    shutil.copyfile(os.path.join(HERE, "LICENSES.txt"), os.path.join(out, "LICENSES.txt"))


if __name__ == "__main__":
    main()
