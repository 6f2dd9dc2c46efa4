#!/usr/bin/env python3
"""Prints how often the language scorer, the context key model and the whole-word decision put held-out
words on the right side, with 95 % bounds: the held-out slice of the deduplicated documents, and the
Korean documents that train nothing (the catalogues installed on this machine and debian-faq-ko). Run
data/build/models.py first (it writes the held-out words to the cache folder) and scripts/build (the
evaluation links the engine's libraries).

Usage: data/build/evaluate.py [--cache DIR] [--build DIR]
"""
import argparse
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent

parser = argparse.ArgumentParser()
parser.add_argument("--cache", type=Path, default=Path.home() / ".cache" / "gareum-data")
parser.add_argument("--build", type=Path, default=ROOT / "build")
args = parser.parse_args()
build = args.build.resolve()
held = args.cache / "held-out"
libraries = [build / "core" / "libgareum_core.a", build / "data" / "libgareum_data.a"]
inputs = [held / "korean-keys.txt", held / "english-words.txt", held / "korean-outside-keys.txt"]
for path in libraries + inputs:
    if not path.exists():
        sys.exit(f"{path} is missing")
tool = build / "data-tools" / "evaluate"
tool.parent.mkdir(exist_ok=True)
subprocess.run(["g++", "-std=c++20", "-O2", "-I", str(ROOT / "core" / "src"), str(Path(__file__).parent / "evaluate.cpp"),
                *map(str, libraries), "-licui18n", "-licuuc", "-lz", "-lcrypto", "-o", str(tool)], check=True)
subprocess.run([str(tool), *map(str, inputs)], check=True)
