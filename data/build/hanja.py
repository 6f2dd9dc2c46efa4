#!/usr/bin/env python3
"""Writes data/hanja.tsv.gz, the hanja readings table, from the kHangul field of Unihan.

Usage: data/build/hanja.py [Unihan_Readings.txt.bz2] [output]
The default input is Debian's unicode-data package (/usr/share/unicode/Unihan_Readings.txt.bz2).

kHangul gives each reading with its source letters: 0 KS X 1001, 1 KS X 1002, E basic
educational hanja, N hanja for personal names, X a reading outside those sources.
A syllable's common list holds the hanja read that way in KS X 1001 (letter 0), the
educational ones first; its extended list holds every other hanja with that reading.
Each list is in code point order, so KS X 1001's duplicate encodings (CJK Compatibility
Ideographs) follow the unified ones.
"""
import bz2
import gzip
import re
import subprocess
import sys
from pathlib import Path

source = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2")
target = Path(sys.argv[2] if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent / "hanja.tsv.gz")

text = bz2.decompress(source.read_bytes()).decode("utf-8")

found = re.search(r"^# Unicode version: (\S+)", text, re.M)
unicode_version = found.group(1) if found else "unknown"
try:
    debian_version = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}", "unicode-data"], capture_output=True, text=True, check=True
    ).stdout.strip()
except (OSError, subprocess.CalledProcessError):
    debian_version = "unknown"

common, extended = {}, {}
for line in text.splitlines():
    if line.startswith("#") or not line.strip():
        continue
    code, field, value = line.split("\t")
    if field != "kHangul":
        continue
    char = chr(int(code[2:], 16))
    for reading in value.split():
        syllable, letters = reading.split(":")
        if len(syllable) != 1 or not 0xAC00 <= ord(syllable) <= 0xD7A3:
            raise SystemExit(f"{code}: reading {syllable!r} is not one Hangul syllable")
        if "0" in letters:
            common.setdefault(syllable, []).append((0 if "E" in letters else 1, ord(char)))
        else:
            extended.setdefault(syllable, []).append(ord(char))

rows = [
    f"# hanja readings derived from the Unicode Unihan database (kHangul of Unicode {unicode_version}, "
    f"Debian unicode-data {debian_version}); columns: reading, common, extended"
]
for syllable in sorted(set(common) | set(extended)):
    first = "".join(chr(code) for _, code in sorted(common.get(syllable, [])))
    rest = "".join(chr(code) for code in sorted(extended.get(syllable, [])))
    rows.append(f"{syllable}\t{first}\t{rest}")

data = ("\n".join(rows) + "\n").encode("utf-8")
target.write_bytes(gzip.compress(data, 9, mtime=0))

count_common = sum(len(v) for v in common.values())
count_extended = sum(len(v) for v in extended.values())
print(
    f"{target}: {len(rows) - 1} syllables, {count_common} common and {count_extended} extended hanja, "
    f"{len(data)} bytes unpacked"
)
