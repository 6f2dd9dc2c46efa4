#!/usr/bin/env python3
"""Writes core/tests/fixtures/held-out-help.txt.gz, correct text for the correction guard tests.

Usage: data/build/held_out_text.py [--cache DIR]

The text is the held-out slice C of data/build/models.py (the documents that neither the models
nor the word lists saw), limited to the help pages: libreoffice-help-ko and gimp-help-ko for
Korean, and the four English document packages. The packages are fetched with `apt-get download`
into the cache folder (default ~/.cache/gareum-data) and unpacked there, as models.py does.

Each text line of a page becomes one or more sentences of at most 256 UTF-16 code units (the
autocorrect size cap), cut at sentence ends and then at spaces. Lines without a letter, repeats,
and lines holding one of the reviewed misspellings of the help text (MISSPELLED below: the pages'
own errors, which a correction rightly changes) are left out. The output is reproducible (gzip
level 9, mtime 0, no file name).
"""
import argparse
import re
import subprocess
import sys
import unicodedata
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import models  # noqa: E402

TARGET = models.ROOT / "core" / "tests" / "fixtures" / "held-out-help.txt.gz"
KOREAN_HELP = ["libreoffice-help-ko", "gimp-help-ko"]
LIMIT = 256

# Misspellings that the help pages themselves carry (found by the guard tests and checked against
# 표준국어대사전); a line holding one is not correct text.
MISSPELLED = {"갯수", "꼭지점", "메뉴얼", "블럭", "최대값", "최소값"}


def fetch(cache, packages):
    debs = cache / "debs"
    debs.mkdir(parents=True, exist_ok=True)
    for package in packages:
        if not sorted(debs.glob(package + "_*.deb")):
            subprocess.run(["apt-get", "download", package], cwd=debs, check=True)
        target = cache / "x" / package
        if not target.exists():
            target.mkdir(parents=True)
            deb = sorted(debs.glob(package + "_*.deb"))[-1]
            subprocess.run(["dpkg-deb", "-x", str(deb), str(target)], check=True)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def sentences(line):
    """The line cut into pieces of at most LIMIT UTF-16 units, at sentence ends first."""
    out = []
    for sentence in re.split(r"(?<=[.!?。])\s+", line):
        piece = ""
        for word in sentence.split():
            joined = piece + " " + word if piece else word
            if utf16_length(joined) > LIMIT and piece:
                out.append(piece)
                joined = word
            piece = joined
        if piece and utf16_length(piece) <= LIMIT:
            out.append(piece)
    return out


def misspelled(sentence):
    return any(word in sentence for word in MISSPELLED)


def held_out_lines(documents):
    for name, text in documents:
        if models.slice_of(name) != "C":
            continue
        for line in text.splitlines():
            line = " ".join(unicodedata.normalize("NFC", line).split())
            if any(c.isalpha() for c in line):
                yield from sentences(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", type=Path, default=Path.home() / ".cache" / "gareum-data")
    args = parser.parse_args()
    fetch(args.cache, KOREAN_HELP + models.ENGLISH_PACKAGES)

    korean = (d for d in models.korean_documents(args.cache) if d[0].split(":")[0] in KOREAN_HELP)
    english = models.english_documents(args.cache)
    seen = set()
    kept = {"Korean": 0, "English": 0}
    dropped = 0
    lines = []
    for language, documents in (("Korean", korean), ("English", english)):
        for sentence in held_out_lines(documents):
            if sentence in seen:
                continue
            seen.add(sentence)
            if misspelled(sentence):
                dropped += 1
                continue
            kept[language] += 1
            lines.append(sentence + "\n")
    header = [
        "# Held-out help text (slice C of data/build/models.py), written by data/build/held_out_text.py.\n",
        f"# Sources: {', '.join(KOREAN_HELP + models.ENGLISH_PACKAGES)} (Debian); the licences are in data/SOURCES.md.\n",
        f"# {kept['Korean']} Korean and {kept['English']} English sentences of at most {LIMIT} UTF-16 units; "
        f"{dropped} holding the pages' own misspellings left out.\n",
    ]
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    models.write_gzip(TARGET, "".join(header + lines))


if __name__ == "__main__":
    main()
