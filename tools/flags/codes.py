#!/usr/bin/python3
"""Print the ISO 3166-1 alpha-2 codes, upper case, sorted, from Debian's iso-codes."""
import json
with open("/usr/share/iso-codes/json/iso_3166-1.json") as f:
    for code in sorted(c["alpha_2"] for c in json.load(f)["3166-1"]):
        print(code)
