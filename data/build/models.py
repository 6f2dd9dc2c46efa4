#!/usr/bin/env python3
"""Writes the language models and word lists of data/ from Debian packages.

Usage: data/build/models.py [--cache DIR] [--build DIR]

The source packages are fetched with `apt-get download` into the cache folder (default
~/.cache/gareum-data) and unpacked there; nothing is installed. The engine's own Hangul
conversion is used through data/build/hangul_keys.cpp, compiled against the libraries of an
existing build folder (default build/, made by scripts/build). Outputs, all in data/:

  ko-syllable-lm.txt.gz   Korean syllable bigram model (back-off, log10)
  en-letter-bigrams.txt   English letter-bigram table (add-0.5 smoothing)
  context-keys.tsv.gz     context key model (order-4 Witten-Bell counts)
  ko-words.txt.gz         Korean word list
  en-words.txt.gz         English word list
  en-core.txt             core English list

Documents are deduplicated by content (their word sequence) and each distinct document goes whole
to one of three slices by the SHA-256 of that content: the models train on slice A, the word lists
come from slice B, and slice C is held out for data/build/evaluate.py. The tesseract-ocr-kor words
train the syllable model beside slice A (each word once), the hunspell-ko headwords add to its
syllable counts, and both join the Korean word list. The Korean catalogues installed on this machine and debian-faq-ko never train anything: they
are a second evaluation set. The held-out words are written to the cache folder, not to data/.
"""
import argparse
import collections
import gettext
import gzip
import hashlib
import html.parser
import io
import math
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unicodedata
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
DATA = ROOT / "data"

# Packages whose Korean message catalogues (ko/LC_MESSAGES/*.mo) are documents; a catalogue whose name
# is also installed on this machine is left out, since the installed ones are evaluation data.
CATALOGUE_PACKAGES = ["pidgin-data", "evolution-common", "gnucash-common", "vlc-l10n", "inkscape",
                      "wesnoth-1.16-data"]
KOREAN_PACKAGES = ["libreoffice-help-ko", "gimp-help-ko", "libreoffice-l10n-ko", "firefox-esr-l10n-ko",
                   "thunderbird-l10n-ko", "texlive-lang-korean"] + CATALOGUE_PACKAGES
ENGLISH_PACKAGES = ["debian-handbook", "debian-reference-en", "libreoffice-help-en-us", "gimp-help-en"]
WORD_PACKAGES = ["hunspell-ko", "tesseract-ocr-kor", "wamerican", "wamerican-large"]
EVALUATION_PACKAGES = ["debian-faq-ko"]
INSTALLED_CATALOGUES = Path("/usr/share/locale/ko/LC_MESSAGES")

# Thresholds (each is stated in the comment line of its file).
MIN_BIGRAM = 3          # Korean syllable bigrams kept
MIN_SYLLABLE = 2        # Korean syllables given a unigram record
DISCOUNT = 0.5          # absolute discount of the kept bigrams
KOREAN_WORD_MIN = 2     # 어절 count in slice B for the Korean word list
ENGLISH_WORD_MIN = 5    # token count in slice B for the English word list
MAX_TRAINING_WORDS = 2_000_000
CORE_EVERYDAY = 1066

TECHNOLOGY_WORDS = """github git json yaml docker linux terminal http www pdf https html css xml csv sql url
javascript typescript python java kotlin golang ruby php perl bash shell vim emacs nginx apache mysql
postgres redis sqlite kubernetes aws azure ubuntu debian android iphone ipad chrome firefox safari google
slack zoom notion figma excel powerpoint outlook gmail youtube email bluetooth server client cloud
browser website login backend frontend database localhost config npm node react webpack""".split()

PROJECT_WORDS = ("ai aoa alc asis tobe wbs babok pmbok dod acceptance criteria epic feature backlog charter "
                 "refinement simulation verification validation camera lens lenses flare coil housing bond "
                 "damper actuator module folded supermacro crack prism datasheet spec ccd ois doe dbo swap gap "
                 "prd lv clock timer weather cafe sudoku")

# Words the engine's own rules and examples rely on being core English.
REQUIRED_EVERYDAY = ["a", "about", "add", "report", "walk", "love", "get", "response", "make", "zip", "zone",
                     "hello", "test", "file", "name", "to", "so", "do", "go", "an", "be"]
# Everyday words of messages and work notes, written by the project; they come first, and the rest of
# the everyday lines is filled by frequency in the English documents.
EVERYDAY_WORDS = """hello hi hey thanks thank please sorry yes okay good great nice bad fine today tomorrow
yesterday morning afternoon evening night week weekend month year time meeting meet call email mail message
chat team project plan schedule update review report draft deadline office home work job task issue question
answer idea problem help need want like love know think see look find make take give send share check fix test
build run start stop open close save read write learn talk tell say ask wait come leave stay walk eat drink
coffee tea lunch dinner breakfast food water money price cost buy sell pay order customer user people person
friend family mother father child children man woman boy girl school class student teacher book news story game
music movie photo picture video phone computer laptop keyboard mouse screen button page site link search list
note notes document file folder data code product service market company business manager happy tired busy free
easy hard fast slow early late new old big small long short high low hot cold warm cool right left next last
first best better more less many much few some every each other same different important possible ready sure
maybe really very just also still already again always never often sometimes usually soon now then here there
where when what why how who which because but and or if than that this these those with without about after
before during until since get add response zip zone""".split()

BLOCK_TAGS = {"p", "div", "br", "li", "ul", "ol", "td", "th", "tr", "table", "h1", "h2", "h3", "h4", "h5",
              "h6", "dt", "dd", "dl", "pre", "title", "section", "header", "footer", "blockquote", "hr"}


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# Fetching


def fetch(cache):
    debs = cache / "debs"
    debs.mkdir(parents=True, exist_ok=True)
    versions = {}
    for package in KOREAN_PACKAGES + ENGLISH_PACKAGES + WORD_PACKAGES + EVALUATION_PACKAGES:
        found = sorted(debs.glob(package + "_*.deb"))
        if not found:
            subprocess.run(["apt-get", "download", package], cwd=debs, check=True)
            found = sorted(debs.glob(package + "_*.deb"))
        deb = found[-1]
        target = cache / "x" / package
        if not target.exists():
            target.mkdir(parents=True)
            subprocess.run(["dpkg-deb", "-x", str(deb), str(target)], check=True)
        versions[package] = subprocess.run(["dpkg-deb", "-f", str(deb), "Version"], check=True,
                                           capture_output=True, text=True).stdout.strip()
    return versions


# ---------------------------------------------------------------------------------------------
# Text extraction: one document is one help page, one catalogue or one language-pack file.


class TextParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skip += 1
        if tag in BLOCK_TAGS:
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self.skip:
            self.skip -= 1
        if tag in BLOCK_TAGS:
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def html_text(path):
    parser = TextParser()
    parser.feed(path.read_text(encoding="utf-8", errors="replace"))
    return "".join(parser.parts)


def mo_text(data):
    catalogue = gettext.GNUTranslations(io.BytesIO(data))
    return "\n".join(value for key, value in catalogue._catalog.items() if key)


TEX_COMMAND = re.compile(r"\\[A-Za-z@]+\*?")
TEX_COMMENT = re.compile(r"(?<!\\)%.*$", re.MULTILINE)


def tex_text(source):
    """The words of a TeX source: comments dropped, commands and grouping characters made spaces."""
    source = TEX_COMMENT.sub("", source)
    source = TEX_COMMAND.sub(" ", source)
    return re.sub(r"[{}\[\]$&~^_\\]", " ", source)


def texlive_documents(x):
    folder = x / "texlive-lang-korean" / "usr/share/doc/texlive-doc"
    for path in sorted(folder.rglob("*")):
        name = "texlive-lang-korean:" + str(path.relative_to(folder))
        if path.name.endswith(".tex"):
            yield name, tex_text(path.read_text(encoding="utf-8", errors="replace"))
        elif path.name.endswith(".tex.gz"):
            yield name, tex_text(gzip.decompress(path.read_bytes()).decode("utf-8", errors="replace"))
        elif path.name.endswith(".tar.gz"):
            with tarfile.open(path) as archive:
                for member in sorted(archive.getmembers(), key=lambda m: m.name):
                    base = member.name.rsplit("/", 1)[-1]
                    if member.isfile() and base.endswith(".tex") and not base.startswith("._"):
                        text = archive.extractfile(member).read().decode("utf-8", errors="replace")
                        yield name + ":" + member.name, tex_text(text)


def installed_catalogue_names():
    return {path.name for path in INSTALLED_CATALOGUES.glob("*.mo")}


def korean_documents(cache):
    x = cache / "x"
    for package, folder in (("libreoffice-help-ko", "usr/share/libreoffice/help/ko"),
                            ("gimp-help-ko", "usr/share/gimp/2.0/help/ko")):
        for path in sorted((x / package / folder).rglob("*.html")):
            yield package + ":" + str(path.relative_to(x / package)), html_text(path)
    for path in sorted((x / "libreoffice-l10n-ko").rglob("*.mo")):
        yield "libreoffice-l10n-ko:" + path.name, mo_text(path.read_bytes())
    yield from texlive_documents(x)
    installed = installed_catalogue_names()
    for package in CATALOGUE_PACKAGES:
        for path in sorted((x / package).rglob("ko/LC_MESSAGES/*.mo")):
            if path.name in installed:
                log(f"left out {package}:{path.name}: installed here, so it is evaluation data")
                continue
            yield package + ":" + path.name, mo_text(path.read_bytes())
    for package in ("firefox-esr-l10n-ko", "thunderbird-l10n-ko"):
        for xpi in sorted((x / package).rglob("*.xpi")):
            with zipfile.ZipFile(xpi) as archive:
                for name in sorted(archive.namelist()):
                    if name.endswith((".ftl", ".properties", ".dtd")):
                        yield package + ":" + name, archive.read(name).decode("utf-8", errors="replace")


def evaluation_documents(cache):
    """Korean documents that train nothing: the installed catalogues and debian-faq-ko."""
    for path in sorted(INSTALLED_CATALOGUES.glob("*.mo")):
        yield "installed:" + path.name, mo_text(path.read_bytes())
    folder = cache / "x" / "debian-faq-ko" / "usr/share/doc/debian/FAQ"
    for path in sorted(folder.rglob("*.html")):
        yield "debian-faq-ko:" + path.name, html_text(path)


def english_documents(cache):
    x = cache / "x"
    folders = (("debian-handbook", "usr/share/doc/debian-handbook/html/en-US"),
               ("debian-reference-en", "usr/share/debian-reference"),
               ("libreoffice-help-en-us", "usr/share/libreoffice/help/en-US"),
               ("gimp-help-en", "usr/share/gimp/2.0/help/en"))
    for package, folder in folders:
        for path in sorted((x / package / folder).rglob("*.html")):
            yield package + ":" + str(path.relative_to(x / package)), html_text(path)


def slice_of(digest):
    bucket = int.from_bytes(digest[:4], "big") % 100
    return "A" if bucket < 50 else "B" if bucket < 90 else "C"


def is_syllable(c):
    return "\uac00" <= c <= "\ud7a3"


def strip_punctuation(token):
    edge = lambda c: unicodedata.category(c)[0] in "PS"
    start, end = 0, len(token)
    while start < end and edge(token[start]):
        start += 1
    while end > start and edge(token[end - 1]):
        end -= 1
    return token[start:end]


def korean_tokens(text):
    for token in unicodedata.normalize("NFC", text).split():
        token = strip_punctuation(token)
        if 0 < len(token) <= 16 and all(is_syllable(c) for c in token):
            yield token


def english_tokens(text):
    for token in text.split():
        token = strip_punctuation(token)
        if 0 < len(token) <= 30 and token.isascii() and token.isalpha():
            yield token.lower()


def corpus(documents, tokenize, seen=None):
    """Slices of the distinct documents: a document whose words repeat an earlier one (or one in `seen`)
    is dropped, so no held-out document copies a training one."""
    slices = {"A": [], "B": [], "C": []}
    counts = collections.Counter()
    seen = set() if seen is None else seen
    for name, text in documents:
        words = list(tokenize(text))
        if not words:
            continue
        digest = hashlib.sha256("\n".join(words).encode()).digest()
        if digest in seen:
            counts["duplicate"] += 1
            continue
        seen.add(digest)
        part = slice_of(digest)
        counts[part] += 1
        slices[part].extend(words)
    return slices, counts


# ---------------------------------------------------------------------------------------------
# The engine's Hangul conversion


class Hangul:
    def __init__(self, build):
        tool = build / "data-tools" / "hangul_keys"
        tool.parent.mkdir(exist_ok=True)
        libraries = [build / "core" / "libgareum_core.a", build / "data" / "libgareum_data.a"]
        for library in libraries:
            if not library.exists():
                sys.exit(f"{library} is missing: run scripts/build {build} first")
        subprocess.run(["g++", "-std=c++20", "-O2", "-I", str(ROOT / "core" / "src"),
                        str(Path(__file__).parent / "hangul_keys.cpp"), *map(str, libraries),
                        "-licui18n", "-licuuc", "-lz", "-lcrypto", "-o", str(tool)], check=True)
        self.tool = tool

    def run(self, mode, lines):
        lines = list(lines)
        for line in lines:
            assert "\n" not in line and "\r" not in line
        result = subprocess.run([str(self.tool), mode], input="\n".join(lines) + "\n", capture_output=True,
                                text=True, check=True).stdout.split("\n")
        return result[:len(lines)]

    def keys(self, words):
        return dict(zip(words, self.run("keys", words)))

    def compose(self, words):
        return dict(zip(words, self.run("compose", words)))


# ---------------------------------------------------------------------------------------------
# Writers


def write_gzip(path, text):
    path.write_bytes(gzip.compress(text.encode("utf-8"), 9, mtime=0))
    log(f"wrote {path.relative_to(ROOT)}: {len(text.splitlines())} lines, {path.stat().st_size} bytes")


def write_text(path, text):
    path.write_text(text, encoding="utf-8")
    log(f"wrote {path.relative_to(ROOT)}: {len(text.splitlines())} lines, {path.stat().st_size} bytes")


def fmt(value, places):
    return f"{value:.{places}f}"


def syllable_model(words, evidence):
    """`words` train the whole model; the `evidence` words add only to the unigram counts, so that every
    syllable they hold gets a unigram record."""
    unigram = collections.Counter(c for word in evidence for c in word)
    bigram = collections.Counter()
    history = collections.Counter()
    for word in words:
        previous = "^"
        for c in word + "$":
            bigram[previous, c] += 1
            history[previous] += 1
            if c != "$":
                unigram[c] += 1
            previous = c
    total = sum(unigram.values()) + history["^"]
    p_unigram = {c: n / total for c, n in unigram.items() if n >= MIN_SYLLABLE}
    lower = dict(p_unigram)
    lower["$"] = 10 ** -1.0969  # what the reader assumes for a word end without bigram
    kept = collections.defaultdict(dict)
    for (previous, c), n in bigram.items():
        if n >= MIN_BIGRAM and (previous == "^" or previous in p_unigram) and (c == "$" or c in p_unigram):
            kept[previous][c] = (n - DISCOUNT) / history[previous]
    backoff = {}
    for previous in ["^"] + sorted(p_unigram):
        followers = kept.get(previous, {})
        left = 1.0 - sum(followers.values())
        covered = sum(lower.get(c, 0.0) for c in followers)
        weight = left / (1.0 - covered) if covered < 1.0 else left
        backoff[previous] = math.log10(max(weight, 1e-9))
    floor = math.log10(0.5 / total)
    lines = [f"# Dorudez Korean syllable LM v1 · log10 probabilities · aggregate counts only · "
             f"min-bigram-count {MIN_BIGRAM}",
             f"# source: 어절 of the Korean documents of the Debian packages {', '.join(KOREAN_PACKAGES)} "
             f"(slice A after deduplication) and each tesseract-ocr-kor word once ({len(words)} words); "
             f"syllables seen >= {MIN_SYLLABLE} times, the hunspell-ko headwords counted too; absolute "
             f"discount {DISCOUNT}",
             f"#floor {floor:.3f}",
             f"U ^ 0 {fmt(backoff['^'], 2)}"]
    for c in sorted(p_unigram):
        lines.append(f"U {c} {fmt(math.log10(p_unigram[c]), 2)} {fmt(backoff[c], 2)}")
    for previous in ["^"] + sorted(p_unigram):
        for c in sorted(kept.get(previous, {})):
            lines.append(f"B {previous}{c} {fmt(math.log10(kept[previous][c]), 2)}")
    return "\n".join(lines) + "\n"


def letter_model(words):
    counts = [[0] * 27 for _ in range(27)]
    for word in words:
        row = 0
        for c in word:
            column = ord(c) - ord("a")
            counts[row][column] += 1
            row = column + 1
        counts[row][26] += 1
    lines = ["# Dorudez English letter bigram LM v1 · log10 P(b|a) · add-0.5 smoothing",
             f"# source: lowercase words of the English documentation of the Debian packages "
             f"{', '.join(ENGLISH_PACKAGES)} (slice A, {len(words)} words)"]
    for row in range(27):
        total = sum(counts[row]) + 0.5 * 27
        values = " ".join(f"{math.log10((n + 0.5) / total):.3f}" for n in counts[row])
        lines.append(("^" if row == 0 else chr(ord("a") + row - 1)) + " " + values)
    return "\n".join(lines) + "\n"


KEY_CODES = {chr(ord("a") + i): i + 1 for i in range(26)}
KEY_CODES.update({"R": 27, "E": 28, "Q": 29, "T": 30, "W": 31, "O": 32, "P": 33})
WORD_END, WORD_START, ORDER = 34, 35, 4


def context_counts(key_words):
    counts = collections.Counter()
    for keys, times in key_words.items():
        codes = [KEY_CODES[k] for k in keys] + [WORD_END]
        history = [WORD_START]
        for code in codes:
            for k in range(0, min(len(history), ORDER - 1) + 1):
                context = 1
                for h in history[len(history) - k:]:
                    context = context * 64 + h
                counts[context * 64 + code] += times
            history.append(code)
            if len(history) >= ORDER:
                history.pop(0)
    contexts = {}
    for gram, n in counts.items():
        total, types = contexts.get(gram // 64, (0, 0))
        contexts[gram // 64] = (total + n, types + 1)
    return counts, contexts


def context_model(english_words, korean_keys):
    sides = []
    for words in (english_words, korean_keys):
        words = [w for w in words if w and all(k in KEY_CODES for k in w)][:MAX_TRAINING_WORDS]
        sides.append((len(words), *context_counts(collections.Counter(words))))
    lines = ["# Gareum context model 1; interpolated Witten-Bell; order=4",
             f"# source: slice A of the Debian documents; English: lowercase words of "
             f"{', '.join(ENGLISH_PACKAGES)} ({sides[0][0]} words); Korean: 2-set keys of the 어절 of "
             f"{', '.join(KOREAN_PACKAGES)} ({sides[1][0]} words); every n-gram kept",
             "O\t4", "T\tprefix_en\t1.0", "T\tprefix_ko\t0.75"]
    for side, (_, counts, _) in enumerate(sides):
        lines += [f"N\t{side}\t{gram}\t{counts[gram]}" for gram in sorted(counts)]
    for side, (_, _, contexts) in enumerate(sides):
        lines += [f"C\t{side}\t{context}\t{contexts[context][0]}\t{contexts[context][1]}"
                  for context in sorted(contexts)]
    return "\n".join(lines) + "\n"


def hunspell_headwords(cache):
    words = set()
    path = cache / "x" / "hunspell-ko" / "usr" / "share" / "hunspell" / "ko.dic"
    for line in path.read_text(encoding="utf-8").splitlines()[1:]:
        word = unicodedata.normalize("NFC", line.split("/", 1)[0].strip())
        if word and all(is_syllable(c) for c in word):
            words.add(word)
    return words


def tesseract_words(cache):
    """The Korean word list inside tesseract-ocr-kor's trained data, unpacked with tesseract-ocr's tools."""
    data = next((cache / "x" / "tesseract-ocr-kor").rglob("kor.traineddata"))
    for tool in ("combine_tessdata", "dawg2wordlist"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: install tesseract-ocr (scripts/setup lists it)")
    with tempfile.TemporaryDirectory() as folder:
        prefix = Path(folder) / "kor."
        subprocess.run(["combine_tessdata", "-u", str(data), str(prefix)], check=True, capture_output=True)
        listing = Path(folder) / "words.txt"
        subprocess.run(["dawg2wordlist", f"{prefix}lstm-unicharset", f"{prefix}lstm-word-dawg", str(listing)],
                       check=True, capture_output=True)
        lines = listing.read_text(encoding="utf-8").splitlines()
    words = set()
    for line in lines:
        word = unicodedata.normalize("NFC", line.strip())
        if word and all(is_syllable(c) for c in word):
            words.add(word)
    return words


def korean_word_list(words, listed, headwords):
    counts = collections.Counter(words)
    frequent = sorted((w for w, n in counts.items() if n >= KOREAN_WORD_MIN), key=lambda w: (-counts[w], w))
    seen = set(frequent)
    more = sorted(w for w in listed if w not in seen)
    seen.update(more)
    rest = sorted(w for w in headwords if w not in seen)
    lines = [f"# Dorudez Korean word list v1 · 어절 with count >= {KOREAN_WORD_MIN} in a Debian Korean document "
             f"slice disjoint from the LM slice, then the tesseract-ocr-kor words, then the hunspell-ko headwords · "
             f"one word per line · used only inside the scorer abstention band"]
    return "\n".join(lines + frequent + more + rest) + "\n"


def wamerican(cache, package):
    name = "american-english-large" if package.endswith("-large") else "american-english"
    path = cache / "x" / package / "usr" / "share" / "dict" / name
    words = set()
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.isascii() and line.isalpha() and line.islower():
            words.add(line)
    return words


def english_word_list(words, small, large):
    counts = collections.Counter(w for w in words if len(w) >= 3)
    frequent = sorted((w for w, n in counts.items() if n >= ENGLISH_WORD_MIN and w in large),
                      key=lambda w: (-counts[w], w))
    seen = set(frequent)
    rest = sorted(w for w in small if len(w) >= 3 and w not in seen)
    lines = [f"# Dorudez English word list v1 · lowercase tokens with count >= {ENGLISH_WORD_MIN} and length >= 3 "
             f"in a Debian English documentation slice disjoint from the LM slice and found in wamerican-large, "
             f"then the lowercase wamerican words of length >= 3 · used only inside the scorer abstention band"]
    return "\n".join(lines + frequent + rest) + "\n"


def builtin_korean():
    """The Korean words of the engine's built-in vocabularies (core words, particles, endings ...)."""
    source = (ROOT / "core" / "src" / "detector_vocabulary.cpp").read_text(encoding="utf-8")
    return {word for word in re.findall(r'"([^"]+)"', source) if all(is_syllable(c) for c in word)}


def core_english(english_counts, small, korean_counts, hangul):
    builtin = builtin_korean()
    ranked = sorted((w for w in small if english_counts[w] > 0), key=lambda w: (-english_counts[w], w))
    candidates = list(dict.fromkeys(REQUIRED_EVERYDAY + EVERYDAY_WORDS + ranked))
    readings = hangul.compose(candidates + TECHNOLOGY_WORDS)

    # A word with a Korean reading stays in: the Korean side is kept right by the context rules.
    def korean_reading(word):
        reading = readings[word]
        if not reading or not all(is_syllable(c) for c in reading):
            return False
        return korean_counts[reading] >= 3 or reading in builtin

    # The everyday lines run from "a" and "about" to "zip" and "zone".
    outside = lambda w: "a" < w < "about" or "zip" < w < "zone" or w > "zone"
    everyday = list(REQUIRED_EVERYDAY)
    for word in candidates:
        if outside(word) or word in TECHNOLOGY_WORDS or word in PROJECT_WORDS.split():
            continue
        if len(everyday) >= CORE_EVERYDAY:
            break
        if word not in everyday and (len(word) > 1 or word in ("a", "i")):
            everyday.append(word)
    log("core English words with a Korean reading:",
        " ".join(f"{w}={readings[w]}" for w in everyday + TECHNOLOGY_WORDS if korean_reading(w)))
    technology = list(TECHNOLOGY_WORDS)
    everyday = sorted(set(everyday))
    groups = [("a",), ("b",), ("c",), ("d", "e"), ("f", "g"), tuple("hijklmnopqrstuvwxyz")]
    lines = [" ".join(w for w in everyday if w[0] in group) for group in groups]
    return "\n".join(lines + [" ".join(technology), PROJECT_WORDS]) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", type=Path, default=Path.home() / ".cache" / "gareum-data")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    args = parser.parse_args()

    versions = fetch(args.cache)
    for package, version in versions.items():
        log(f"source {package} {version}")
    hangul = Hangul(args.build.resolve())

    seen = set()
    korean, korean_docs = corpus(korean_documents(args.cache), korean_tokens, seen)
    english, english_docs = corpus(english_documents(args.cache), english_tokens)
    outside, outside_docs = corpus(evaluation_documents(args.cache), korean_tokens, seen)
    outside_words = outside["A"] + outside["B"] + outside["C"]
    for name, slices, docs in (("Korean", korean, korean_docs), ("English", english, english_docs)):
        log(name, {part: (docs[part], len(words)) for part, words in slices.items()},
            "duplicates dropped:", docs["duplicate"])
    log("Korean evaluation documents:", sum(outside_docs[p] for p in "ABC"), "words:", len(outside_words),
        "duplicates dropped:", outside_docs["duplicate"])

    headwords = hunspell_headwords(args.cache)
    listed = tesseract_words(args.cache)
    log(f"word lists: tesseract-ocr-kor {len(listed)} words, hunspell-ko {len(headwords)} headwords")
    model_words = korean["A"] + sorted(listed)

    distinct_korean = sorted(set(model_words) | set(korean["C"]) | set(outside_words))
    keys = hangul.keys(distinct_korean)

    write_gzip(DATA / "ko-syllable-lm.txt.gz", syllable_model(model_words, sorted(headwords - listed)))
    write_text(DATA / "en-letter-bigrams.txt", letter_model(english["A"]))
    # The key model keeps to running text: the word lists would only blur it towards rare key sequences.
    write_gzip(DATA / "context-keys.tsv.gz", context_model(english["A"], [keys[w] for w in korean["A"]]))

    write_gzip(DATA / "ko-words.txt.gz", korean_word_list(korean["B"], listed, headwords))
    small = wamerican(args.cache, "wamerican")
    large = wamerican(args.cache, "wamerican-large")
    write_gzip(DATA / "en-words.txt.gz", english_word_list(english["B"], small, large))

    korean_counts = collections.Counter(korean["A"] + korean["B"] + korean["C"])
    english_counts = collections.Counter(english["A"] + english["B"] + english["C"])
    write_text(DATA / "en-core.txt", core_english(english_counts, small, korean_counts, hangul))

    held = args.cache / "held-out"
    held.mkdir(exist_ok=True)
    (held / "korean-keys.txt").write_text("\n".join(keys[w] for w in korean["C"]) + "\n", encoding="utf-8")
    (held / "english-words.txt").write_text("\n".join(english["C"]) + "\n", encoding="utf-8")
    (held / "korean-outside-keys.txt").write_text("\n".join(keys[w] for w in outside_words) + "\n",
                                                  encoding="utf-8")
    log(f"held-out words in {held}: Korean {len(korean['C'])}, English {len(english['C'])}, "
        f"Korean outside the training packages {len(outside_words)}")


if __name__ == "__main__":
    main()
