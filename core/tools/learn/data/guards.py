#!/usr/bin/env python3
"""Writes guard-en.tsv and guard-ko.tsv, the learning tool's built-in guard words.

Usage: core/tools/learn/data/guards.py [--cache DIR] [--build DIR]

The words are the held-out slice C of data/build/models.py, which that script leaves in the cache
folder (default ~/.cache/gareum-data/held-out): English tokens of the Debian help and reference
pages, and the 2-set keys of the Korean words of the Debian help pages, catalogues and TeX sources.
Neither the language models nor the word lists saw them. Each list holds the 1,000 most frequent
distinct words that the tool can learn (English: 3 to 24 letters; Korean: 2 to 24 syllables typed
with 5 keys or more), the Korean ones not among the engine's hand-written vocabularies.

The gate is measured with the tool's own replay engine over an empty memory (guard_gate.cpp,
compiled against the libraries of an existing build folder, default build/): a word is right when
the engine shows it for its keys, wrong when it shows another text of the same language, and
missed otherwise. The script stops when a list misses its gate.
"""
import argparse
import collections
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[3]
sys.path.insert(0, str(ROOT / "data" / "build"))
import models  # noqa: E402

SIZE = 1000
GATES = {"en": (97.0, 0.5), "ko": (96.0, 0.5)}


def gate_tool(build):
    tool = build / "data-tools" / "guard_gate"
    tool.parent.mkdir(exist_ok=True)
    libraries = [build / "core" / "tools" / "learn" / "libgareum_learn.a", build / "core" / "libgareum_core.a",
                 build / "data" / "libgareum_data.a"]
    for library in libraries:
        if not library.exists():
            sys.exit(f"{library} is missing: run scripts/build {build} first")
    subprocess.run(["g++", "-std=c++20", "-O2", "-I", str(ROOT / "core" / "src"), "-I", str(HERE.parent / "src"),
                    str(HERE / "guard_gate.cpp"), *map(str, libraries), "-licui18n", "-licuuc", "-lz", "-lcrypto",
                    "-o", str(tool)], check=True)
    return tool


def readings(tool, keys):
    out = subprocess.run([str(tool)], input="\n".join(keys) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return [tuple(line.split("\t")) for line in out[:len(keys)]]


def measure(tool, pairs, korean):
    """Right and wrong shares in per cent of (keys, word) pairs."""
    right = wrong = 0
    for (keys, word), (text, is_korean) in zip(pairs, readings(tool, [k for k, _ in pairs])):
        if text == word:
            right += 1
        elif (is_korean == "1") == korean:
            wrong += 1
    return 100.0 * right / len(pairs), 100.0 * wrong / len(pairs)


def english_kind(word):
    return 3 <= len(word) <= 24 and word.isascii() and word.isalpha()


def korean_kind(word, keys):
    return 2 <= len(word) <= 24 and all(models.is_syllable(c) for c in word) and len(keys) >= 5


def check(language, shares):
    right, wrong = shares
    least, most = GATES[language]
    if right < least or wrong > most:
        sys.exit(f"{language} list misses its gate: right {right:.1f} %, wrong {wrong:.1f} %")
    return f"{right:.1f} %, wrong {wrong:.1f} %"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", type=Path, default=Path.home() / ".cache" / "gareum-data")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    args = parser.parse_args()
    held = args.cache / "held-out"
    hangul = models.Hangul(args.build.resolve())
    tool = gate_tool(args.build.resolve())
    core = set((ROOT / "data" / "en-core.txt").read_text(encoding="utf-8").split())

    english = collections.Counter(w for w in (held / "english-words.txt").read_text(encoding="utf-8").split()
                                  if english_kind(w))
    chosen = sorted(english, key=lambda w: (-english[w], w))[:SIZE]
    en_gate = check("en", measure(tool, [(w, w) for w in chosen], False))
    lines = [f"# word\tcount\tdict|nodict — held-out English tokens of the Debian help and reference pages "
             f"(slice C of data/build/models.py), the {SIZE} most frequent; dict: in data/en-core.txt; "
             f"gate: retention >= {GATES['en'][0]:g}%, wrong <= {GATES['en'][1]:g}% (this list: {en_gate})"]
    lines += [f"{w}\t{english[w]}\t{'dict' if w in core else 'nodict'}" for w in chosen]
    (HERE / "guard-en.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")

    keys = collections.Counter((held / "korean-keys.txt").read_text(encoding="utf-8").split())
    words = hangul.compose(sorted(keys))
    builtin = models.builtin_korean()
    usable = [k for k in keys if korean_kind(words[k], k) and words[k] not in builtin]
    chosen = sorted(usable, key=lambda k: (-keys[k], k))[:SIZE]
    ko_gate = check("ko", measure(tool, [(k, words[k]) for k in chosen], True))
    lines = [f"# keys\tword\tcount — held-out Korean words (not in the hand lists) of the Debian help pages, "
             f"catalogues and TeX sources (slice C of data/build/models.py), the {SIZE} most frequent; "
             f"gate: conversion >= {GATES['ko'][0]:g}%, wrong <= {GATES['ko'][1]:g}% (this list: {ko_gate})"]
    lines += [f"{k}\t{words[k]}\t{keys[k]}" for k in chosen]
    (HERE / "guard-ko.tsv").write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
