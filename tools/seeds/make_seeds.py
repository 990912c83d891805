#!/usr/bin/python3
"""Build the seed data files from the readable sources beside this script.

levels.json has LEVELS fresh records. Every game plays the same 26 letters, so
levels only count progress; ten is enough to show a child moving up without the
ranking's "level reached" saturating on the first afternoon.

Usage: make_seeds.py OUT_ASSETS_DIR
"""
import json, os, sqlite3, sys

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = 10


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    db = os.path.join(out, "voc.sqlite")
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    with open(os.path.join(HERE, "voc.sql")) as f:
        con.executescript(f.read())
    con.commit()
    con.execute("VACUUM")
    con.close()
    for name in ("playerinfo.json", "ranking_data.json"):
        with open(os.path.join(HERE, name)) as f:
            data = json.load(f)  # fails loudly on a broken source
        with open(os.path.join(out, name), "w") as f:
            json.dump(data, f, indent=2, ensure_ascii=False)
            f.write("\n")
    levels = [{"highscore": 0, "complete": False, "star": 0, "score_total": 0} for _ in range(LEVELS)]
    with open(os.path.join(out, "levels.json"), "w") as f:
        json.dump(levels, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
