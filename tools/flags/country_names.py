#!/usr/bin/python3
"""The name of every ISO 3166-1 country in the app's twelve interface languages, from Debian's
iso-codes (its English names and their translations), for the ranking board.

Writes OUT_ASSETS_DIR/country/names.txt: a comment line naming the columns, then one line a
country: the alpha-2 code and its twelve names, tab-separated, in the order of the app's
language columns. A name iso-codes has not translated at all stays English.

Usage: country_names.py OUT_ASSETS_DIR
"""
import gettext, json, os, sys

ISO = "/usr/share/iso-codes/json/iso_3166-1.json"
# The app's language columns and the locale whose translation each takes.
LANGUAGES = [("en", None), ("zh-Hant", "zh_TW"), ("zh-Hans", "zh_CN"), ("ko", "ko"), ("ja", "ja"),
             ("es", "es"), ("fr", "fr"), ("de", "de"), ("no", "nb"), ("it", "it"), ("ru", "ru"),
             ("pt", "pt_BR")]


def main():
    out = os.path.join(sys.argv[1], "country")
    os.makedirs(out, exist_ok=True)
    with open(ISO, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    books = {}
    for code, locale in LANGUAGES:
        books[code] = (gettext.translation("iso_3166-1", languages=[locale], fallback=True)
                       if locale else gettext.NullTranslations())
    lines = ["# code\t" + "\t".join(code for code, _ in LANGUAGES)]
    for c in sorted(countries, key=lambda c: c["alpha_2"]):
        # The short name people use ("Taiwan", "Bolivia") where iso-codes gives one; where a
        # language lacks its translation, the official name's ("Korea, Republic of").
        english = c.get("common_name", c["name"])
        names = []
        for code, _ in LANGUAGES:
            book = books[code]
            translated = english in getattr(book, "_catalog", {})
            name = book.gettext(english if translated or code == "en" else c["name"])
            names.append(name)
        for n in names:
            assert "\t" not in n and "\n" not in n, n
        lines.append(c["alpha_2"] + "\t" + "\t".join(names))
    with open(os.path.join(out, "names.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
