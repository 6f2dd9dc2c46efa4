// Whole-piece decision: addresses and file names, developer terms, joined runs and the run loop.
#include <unicode/uchar.h>

#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Reasons attached to the decisions below. The run loop starts from kSymbols, so a piece in which
// no letter run is decided keeps that one.
constexpr std::string_view kSymbols = "기호 유지";
constexpr std::string_view kAddressParticle = "주소·파일명 + 조사";
constexpr std::string_view kKeptAddress = "주소·파일명·식별자 유지";
constexpr std::string_view kDottedKorean = "점·기호로 이은 한국어";
constexpr std::string_view kDeveloper = "개발 도구·약어 유지";
constexpr std::string_view kJoined = "기호로 이은 한국어";
constexpr std::string_view kCounter = "숫자 뒤 단위·조사";
constexpr std::string_view kAfterMark = "괄호·기호 뒤 조사";

// Compared in lower case, and only for a run that opens a streamed piece with a colon right behind
// it.
constexpr std::string_view kMailHeaders[] = {"to", "cc", "re", "fw", "bcc", "fwd", "from"};

bool contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// Expects the piece without its edge punctuation, so a sentence's closing dot does not count as
// part of a file name.
bool address_like(std::u16string_view core) {
  if (contains(core, u"\\") || contains(core, u"@") || contains(core, u"_") || contains(core, u"://"))
    return true;
  if (!core.empty() && core.front() == u'/')
    return true;
  // One letter and a colon are enough, so "a:b" counts as an address and never reaches
  // joined_by_symbols, which also accepts a colon.
  if (core.size() >= 2 && u_isalpha(core[0]) && core[1] == u':')
    return true;
  // Looks at inner dots only, so both neighbours exist. A dot between two digits is passed over:
  // "3.14" is no address, while "a.b" and "1.b" are.
  for (std::size_t i = 1; i + 1 < core.size(); ++i)
    if (core[i] == u'.' && (!ascii_digit(core[i - 1]) || !ascii_digit(core[i + 1])))
      return true;
  return false;
}

// A letter run and its place in the piece.
struct Part {
  std::size_t start;
  std::size_t end;
};

bool after_mark(char16_t unit) {
  return std::u16string_view(u"\"%')]`}").find(unit) != std::u16string_view::npos;
}

// Decides one piece by trying its rules from the most specific to the general run loop. It borrows
// its texts, so it must not outlive the caller's buffers.
class PieceRules {
 public:
  PieceRules(const Detector& detector,
             Units raw,
             Units keys,
             Hint hint,
             std::optional<char16_t> previous_bracket,
             bool letter_before,
             bool streaming)
      : d_(detector),
        s_(detector.shared()),
        raw_text_(raw.text),
        keys_text_(keys.text),
        raw_(raw.units),
        keys_(keys.units),
        hint_(hint),
        previous_bracket_(previous_bracket),
        letter_before_(letter_before),
        streaming_(streaming) {
    // The callers pass keys of the same length; anything else is read as typed.
    if (keys_.size() != raw_.size()) {
      // Both forms are replaced together. Every later slice uses the same offsets in raw_ and
      // keys_, so unequal lengths would cut the wrong units or run past the end.
      keys_ = raw_;
      keys_text_ = raw_text_;
    }
  }

  // The first rule that answers wins: address, developer term, joined runs, then the run loop. The
  // other methods read parts_ and runs_, which are filled here by appending, so this has to run
  // first and once per object.
  Decision decide() {
    // The piece's letter runs and the parts around them, found once for every rule.
    parts_ = token_parts(raw_);
    for (auto [start, end] : parts_)
      if (ascii_letter(raw_[start]))
        runs_.push_back({start, end});
    // Edge punctuation is ASCII: one unit in either form.
    std::u16string_view core = raw_;
    // The trimmed core serves the address and developer tests alone; the decisions are built from
    // the whole piece, with its punctuation in place.
    while (!core.empty() && is_edge_punctuation(core.front()))
      core.remove_prefix(1);
    while (!core.empty() && is_edge_punctuation(core.back()))
      core.remove_suffix(1);
    if (address_like(core))
      return address();
    if (developer(s_, str(core)))
      return Decision(std::string(raw_text_), composed(keys_text_), false, kDeveloper, Confidence::Known);
    if (streaming_)
      if (auto joined = joined_by_symbols())
        return std::move(*joined);
    return run_loop();
  }

 private:
  std::u16string_view raw(std::size_t start, std::size_t end) const {
    return raw_.substr(start, end - start);
  }
  std::u16string_view keys(std::size_t start, std::size_t end) const {
    return keys_.substr(start, end - start);
  }
  bool same(std::size_t start, std::size_t end) const { return raw(start, end) == keys(start, end); }

  Decision kept_address() const {
    return Decision(std::string(raw_text_), composed(keys_text_), false, kKeptAddress, Confidence::Known);
  }

  // A URL is kept without looking for a particle or a Korean reading, even when its last letters
  // would spell one.
  Decision address() const {
    bool url = raw_text_.find("://") != std::string_view::npos;
    if (!url) {
      if (auto with_particle = address_with_particle())
        return std::move(*with_particle);
    }
    // dotted_korean reads the typed letters as keys, which holds only while the two forms agree.
    if (raw_ != keys_ || url)
      return kept_address();
    return dotted_korean();
  }

  // Splits the last letter run into an English head and a Korean ending. For "a.pdfdmf" the run is
  // "pdfdmf", and the endings tried are "dfdmf", "fdmf", then "dmf"; if "dmf" is listed and "pdf"
  // passes as a head, the listed word replaces those three keys.
  std::optional<Decision> address_with_particle() const {
    std::size_t body = raw_.size();
    while (body > 0 && is_edge_punctuation(raw_[body - 1]))
      --body;
    std::size_t start = body;
    while (start > 0 && ascii_letter(raw_[start - 1]))
      --start;
    // With start at 0 nothing but letters stands before the split, so there is no address body to
    // attach an ending to.
    if (body - start < 3 || start == 0 || !same(start, body))
      return std::nullopt;
    // Goes from the shortest head to the longest, so the longest listed ending with an acceptable
    // head wins. Head and ending both keep at least one letter.
    for (std::size_t split = start + 1; split < body; ++split) {
      auto ending = s_.endings.find(str(keys(split, body)));
      if (ending == s_.endings.end())
        continue;
      std::u16string_view head = raw(start, split);
      if (!s_.english_head(head) && !unicode::is_upper(head.front()))
        continue;
      std::string text = str(raw(0, split)) + ending->second + str(raw(body, raw_.size()));
      return Decision(std::move(text), std::string(raw_text_), true, kAddressParticle, Confidence::Known);
    }
    return std::nullopt;
  }

  // All or nothing: one run that forms no syllables, or is an English or developer word, keeps the
  // whole piece as typed.
  Decision dotted_korean() const {
    std::string text;
    bool long_run = false;
    for (auto [start, end] : parts_) {
      std::u16string_view part = raw(start, end);
      if (!ascii_letter(part.front())) {
        text += str(part);
        continue;
      }
      std::string word = str(part);
      auto h = syllables(part);
      if (!h || s_.is_english(word) || developer(s_, word))
        return kept_address();
      // At least one run must read as two syllables or more. "rk.sk" would give 가.나, one syllable
      // each, which is too little evidence, so it stays.
      long_run = long_run || unicode::utf16_length(*h) >= 2;
      text += *h;
    }
    if (!long_run)
      return kept_address();
    return Decision(std::move(text), std::string(raw_text_), true, kDottedKorean, Confidence::Pattern);
  }

  // Reads runs linked by single marks as one Korean expression. Returning nothing is no verdict on
  // the language; it passes the piece on to run_loop, which judges run by run.
  std::optional<Decision> joined_by_symbols() const {
    if (raw_ != keys_)
      return std::nullopt;
    const std::vector<Part>& runs = runs_;
    if (runs.size() < 2)
      return std::nullopt;
    for (std::size_t i = 1; i < runs.size(); ++i) {
      // Exactly one unit may separate two runs: in "rk-sk" the first ends at 2 and the second
      // starts at 3.
      if (runs[i].start != runs[i - 1].end + 1)
        return std::nullopt;
      if (std::u16string_view(u"-/:~").find(raw_[runs[i - 1].end]) == std::u16string_view::npos)
        return std::nullopt;
    }
    std::vector<std::string> readings;
    std::string joined;
    for (const Part& run : runs) {
      std::u16string_view part = raw(run.start, run.end);
      std::string word = str(part);
      if (any_of(part, ascii_upper) || developer(s_, word))
        return std::nullopt;
      if (part.size() <= 3 ? s_.is_english(word) : s_.known_english(word))
        return std::nullopt;
      auto h = syllables(part);
      if (!h)
        return std::nullopt;
      readings.push_back(std::move(*h));
      joined += word;
    }
    // A last run that reads as a listed ending is left to run_loop, where the run before it
    // supplies the hint.
    if (s_.ending_words.contains(readings.back()))
      return std::nullopt;
    // The runs are scored as one word without their marks, "rk-sk" as "rksk", so short runs share
    // their evidence.
    scorer::Score score = d_.scorer().score(joined, joined, lean(hint_));
    std::optional<double> m = key_margin(d_, joined, true);
    // An English score refuses the reading even under a Korean hint. Otherwise one of the three
    // signs is enough: a Korean score, a margin of 8 or more, or the hint.
    if (score.english || !(score.korean || (m && *m >= 8.0) || hint_ == Hint::korean))
      return std::nullopt;
    std::string text;
    std::size_t at = 0;
    // Copies the gap before each run from the typed text; `at` stays at the end of the last run
    // written, so the tail after the loop completes the piece.
    for (std::size_t i = 0; i < runs.size(); ++i) {
      text += str(raw(at, runs[i].start));
      text += readings[i];
      at = runs[i].end;
    }
    text += str(raw(at, raw_.size()));
    return Decision(std::move(text), std::string(raw_text_), true, kJoined, Confidence::Pattern);
  }

  // Decides the runs from left to right. Each result sets the hint for the next run, so the order
  // matters.
  Decision run_loop() const {
    // A piece that is one run of letters after no bracket is that run's decision.
    if (parts_.size() == 1 && ascii_letter(raw_.front()) && !previous_bracket_) {
      Decision run = decide_run(d_, Run{raw_, keys_, raw_text_, keys_text_, hint_, true});
      // Caps the confidence as the loop below does by starting from Known, so both paths grade a
      // run alike.
      run.confidence = lowest(Confidence::Known, run.confidence);
      if (run.korean)
        run.alternative = std::string(raw_text_);
      return run;
    }
    std::string text, alternative;
    std::string reason(kSymbols);
    Confidence confidence = Confidence::Known;
    bool korean = false;
    Hint hint = hint_;
    // True once something has been read before the current run, at first from the text ahead of
    // the piece.
    bool context = letter_before_;
    for (auto [start, end] : parts_) {
      std::u16string_view part = raw(start, end);
      std::string part_text = str(part);
      // Digits, marks and Hangul go unchanged into both texts and leave the hint and context
      // alone.
      if (!ascii_letter(part.front())) {
        text += part_text;
        alternative += part_text;
        continue;
      }
      // The header word stays as typed and turns the hint to English for the run after the colon.
      if (streaming_ && start == 0 && end < raw_.size() && raw_[end] == u':' &&
          in_list(kMailHeaders, unicode::lower_str(part_text))) {
        text += part_text;
        alternative += composed(str(keys(start, end)));
        hint = Hint::english;
        context = true;
        continue;
      }
      // For a run at the very start, the bracket before the piece stands in for the preceding
      // unit.
      std::optional<char16_t> before =
          start > 0 ? std::optional<char16_t>(raw_[start - 1]) : previous_bracket_;
      // These rules take the typed letters as keys, so a run whose forms differ goes straight to
      // decide_run.
      if (before && same(start, end)) {
        // Units are tried before counters. For "3ro", numeric_unit is asked about "ro" first; if
        // it declines, the syllable 개 is tested as a counter below.
        if (ascii_digit(*before)) {
          if (auto unit = d_.numeric_unit(part_text)) {
            text += unit->text;
            alternative += unit->alternative;
            reason = unit->reason;
            hint = hint_of(language_of(unit->text));
            korean = korean || unit->korean;
            context = true;
            continue;
          }
        }
        if (auto s = syllables(keys(start, end))) {
          std::string_view rule;
          if (ascii_digit(*before) && s_.counter_tail_in(*s, s_.counters))
            rule = kCounter;
          else if (after_mark(*before) && s_.ending_words.contains(*s))
            rule = kAfterMark;
          // An empty rule means neither list matched, and the run falls through to the general
          // decision.
          if (!rule.empty()) {
            text += *s;
            alternative += part_text;
            reason = rule;
            hint = Hint::korean;
            korean = true;
            context = true;
            continue;
          }
        }
      }
      std::string keys_text = str(keys(start, end));
      // A lone run counts as having context, as in the shortcut above.
      Decision run = decide_run(
          d_, Run{part, keys(start, end), part_text, keys_text, hint, context || runs_.size() == 1});
      text += run.text;
      alternative += run.alternative;
      reason = run.reason;
      // The piece is only as certain as its weakest run.
      confidence = lowest(confidence, run.confidence);
      korean = korean || run.korean;
      // Follows the language of the decided text, not of the typed letters, so a converted run
      // favours Korean for its neighbour.
      hint = hint_of(language_of(run.text));
      context = true;
    }
    // Once one run is Korean, the alternative becomes the whole typed piece in place of the
    // alternatives gathered run by run.
    if (korean)
      alternative = std::string(raw_text_);
    return Decision(std::move(text), std::move(alternative), korean, reason, confidence);
  }

  const Detector& d_;
  const Shared& s_;
  // The same piece in UTF-8 here and in UTF-16 below. Offsets belong to the UTF-16 form and must
  // not be used to cut these two.
  std::string_view raw_text_;
  std::string_view keys_text_;
  std::u16string_view raw_;
  std::u16string_view keys_;
  Hint hint_;
  std::optional<char16_t> previous_bracket_;
  bool letter_before_;
  bool streaming_;
  std::vector<std::pair<std::size_t, std::size_t>> parts_;  // `token_parts` of the piece
  std::vector<Part> runs_;                                  // its parts of ASCII letters
};

}  // namespace

Decision Detector::decide_piece(std::string_view raw,
                                std::string_view keys,
                                Hint hint,
                                std::optional<char16_t> previous_bracket,
                                bool letter_before,
                                bool streaming) const {
  // These buffers back the UTF-16 views, so they have to live until the inner call returns.
  std::u16string raw_units = u16(raw), keys_units = u16(keys);
  return internal::decide_piece(*this, {raw, raw_units}, {keys, keys_units}, hint, previous_bracket,
                                letter_before, streaming);
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] Decision internal::decide_piece(const Detector& detector,
                                             Units raw,
                                             Units keys,
                                             Hint hint,
                                             std::optional<char16_t> previous_bracket,
                                             bool letter_before,
                                             bool streaming) {
  return PieceRules(detector, raw, keys, hint, previous_bracket, letter_before, streaming).decide();
}

}  // namespace gareum::detector
