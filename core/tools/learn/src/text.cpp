// The text of documents: word classes, transcript and AI-origin tests, word counts.
#include "text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "hangul.h"
#include "record.h"
#include "unicode.h"

namespace gareum_learn::text {
namespace {

// Bound on the keys that type a word, checked in count_words on top of its bound of 24 characters,
// as one syllable can take several keys.
constexpr std::size_t kMaxKeyBytes = 64;
// How many lines with text is_transcript looks at; blank ones are not counted.
constexpr std::size_t kTranscriptProbe = 8;

constexpr std::array<std::string_view, 7> kTranscriptKeys = {"type",    "role", "sessionId", "message",
                                                             "payload", "uuid", "content"};

// Lines that hold one of these, in lower case, are never read for words.
constexpr std::array<std::string_view, 23> kPrivateMarkers = {
    "password",    "passwd",       "secret",       "api key",       "api_key",    "api-key",
    "apikey",      "access token", "access_token", "authorization", "bearer ",    "ssh-rsa",
    "ssh-ed25519", "private key",  "private_key",  "비밀번호",      "인증키",     "토큰:",
    "토큰 :",      "토큰=",        "otp:",         "otp ",          "일회용 비밀"};

// Taken off the two ends of a word only. A sign inside it stays, and count_words then drops the
// word, as with "don't".
constexpr std::u32string_view kStripped =
    U"!,.;?:()[]{}\"'\u2018\u2019\u201C\u201D*~\u2026\u00B7\u300C\u300D\u300E\u300F";

bool is_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The lines of a text, split at line feeds, a carriage return before the line feed removed.
class Lines {
 public:
  // Holds views into `text`, as do the lines it returns, so the text must outlive both.
  explicit Lines(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> next() {
    if (done_)
      return std::nullopt;
    // Without another line feed `end` is npos, and substr gives the whole rest as the last line.
    // An empty text therefore has one empty line, and a text that ends in a line feed has an empty
    // line after it. A carriage return stays on a last line that has no line feed.
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
      if (line.ends_with('\r'))
        line.remove_suffix(1);
    }
    return line;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

std::u32string_view trim_start(std::u32string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  return text;
}

std::u32string_view trim(std::u32string_view text) {
  text = trim_start(text);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

// Precomposes each leading consonant and vowel of conjoining jamo, with a trailing consonant after them.
std::u32string compose_jamo(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0x1100 && c <= 0x1112 && i + 1 < text.size() && text[i + 1] >= 0x1161 && text[i + 1] <= 0x1175) {
      // Syllables are laid out by leading consonant, then 21 vowels, then 28 endings, the first of
      // which is none. U+1112 U+1161 gives 0xAC00 + (18 * 21 + 0) * 28 = U+D558; a following
      // U+11AB adds 4, for U+D55C.
      char32_t syllable = 0xAC00 + ((c - 0x1100) * 21 + (text[i + 1] - 0x1161)) * 28;
      ++i;
      if (i + 1 < text.size() && text[i + 1] >= 0x11A8 && text[i + 1] <= 0x11C2)
        syllable += text[++i] - 0x11A7;
      out.push_back(syllable);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Finds the markers anywhere, also within longer words: "secretary" holds "secret", so its line is
// dropped too. Losing some ordinary lines is the price of a plain search.
bool private_line(std::string_view line) {
  std::string lowered = lower(line);
  return std::any_of(kPrivateMarkers.begin(), kPrivateMarkers.end(),
                     [&](std::string_view marker) { return lowered.find(marker) != std::string::npos; });
}

// The line with inline code between backticks taken out; an unmatched backtick ends the line.
std::u32string without_code(std::u32string_view line) {
  std::u32string out;
  bool in_code = false;
  for (char32_t c : line) {
    if (c == U'`') {
      // A space takes the place of each backtick, so the words around the code do not run
      // together: "ab`x`cd" becomes "ab  cd" and not "abcd".
      out.push_back(U' ');
      in_code = !in_code;
    } else if (!in_code) {
      out.push_back(c);
    }
  }
  return out;
}

// Needs both forms of the line: the markup sign is looked for after the leading spaces, while the
// indentation of a code block shows only in the untrimmed line.
bool skipped_line(std::u32string_view line, std::u32string_view trimmed) {
  constexpr std::u32string_view kMarkup = U"<>#$|";
  if (!trimmed.empty() && kMarkup.find(trimmed.front()) != std::u32string_view::npos)
    return true;
  return line.starts_with(U"    ") || line.starts_with(U'\t');
}

// How often a word occurs in a document, and where it first does.
struct Tally {
  std::uint32_t count = 0;
  std::uint32_t first = 0;
};

void count_words(std::u32string_view line, std::map<std::string, Tally>& counts) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && is_space(line[pos]))
      ++pos;
    std::size_t end = pos;
    while (end < line.size() && !is_space(line[end]))
      ++end;
    std::u32string_view piece = line.substr(pos, end - pos);
    pos = end;
    while (!piece.empty() && kStripped.find(piece.front()) != std::u32string_view::npos)
      piece.remove_prefix(1);
    while (!piece.empty() && kStripped.find(piece.back()) != std::u32string_view::npos)
      piece.remove_suffix(1);
    // Counted in characters, not bytes, and after the signs are stripped. A run of nothing but
    // signs is empty by now and ends here as well.
    if (piece.size() < 2 || piece.size() > 24)
      continue;
    bool hangul = std::all_of(piece.begin(), piece.end(), gareum::hangul::is_syllable);
    bool letters = std::all_of(piece.begin(), piece.end(), is_ascii_letter);
    // A word must be wholly Hangul syllables or wholly ASCII letters, so mixed ones such as
    // "USB메모리" and those with digits are left out.
    if (!hangul && !letters)
      continue;
    std::string word = gareum::unicode::from_utf32(piece);
    if (gareum::hangul::to_keys(word).size() > kMaxKeyBytes)
      continue;
    // `first` is the number of distinct words seen before this one: 0, 1, 2 and so on. try_emplace
    // leaves the tally of a known word alone, so it keeps its first place. The count below stops
    // at its maximum and does not wrap round to 0.
    Tally& tally = counts.try_emplace(std::move(word), Tally{0, static_cast<std::uint32_t>(counts.size())})
                       .first->second;
    tally.count = tally.count == UINT32_MAX ? tally.count : tally.count + 1;
  }
}

// The kMaxDocumentWords most frequent words; of equally frequent ones, those that come first.
std::map<std::string, std::uint32_t> bounded(std::map<std::string, Tally> counts) {
  std::map<std::string, std::uint32_t> out;
  if (counts.size() > kMaxDocumentWords) {
    std::vector<std::map<std::string, Tally>::iterator> ranked;
    ranked.reserve(counts.size());
    for (auto entry = counts.begin(); entry != counts.end(); ++entry)
      ranked.push_back(entry);
    // Only the split between kept and dropped words matters, so a full sort is not needed. No two
    // words share a `first`, so ties are always decided and the same text keeps the same words.
    // The iterators stay valid because `counts` is not changed meanwhile.
    std::nth_element(ranked.begin(), ranked.begin() + kMaxDocumentWords, ranked.end(),
                     [](const auto& a, const auto& b) {
                       return a->second.count != b->second.count ? a->second.count > b->second.count
                                                                 : a->second.first < b->second.first;
                     });
    for (auto entry = ranked.begin(); entry != ranked.begin() + kMaxDocumentWords; ++entry)
      out.emplace((*entry)->first, (*entry)->second.count);
    return out;
  }
  for (auto& [word, tally] : counts)
    out.emplace_hint(out.end(), word, tally.count);
  return out;
}

bool transcript_line(std::string_view line) {
  // A cheap test that spares most lines the JSON parser. The line must come trimmed, as
  // is_transcript passes it.
  if (!line.starts_with('{'))
    return false;
  std::optional<record::Node> node = record::parse(line);
  if (!node || node->kind != record::Node::Kind::object)
    return false;
  return std::any_of(node->names.begin(), node->names.end(), [](const std::string& name) {
    return std::find(kTranscriptKeys.begin(), kTranscriptKeys.end(), name) != kTranscriptKeys.end();
  });
}

}  // namespace

// ASCII text takes the short way.
std::string lower(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return gareum::unicode::ascii_lower(text);
  std::string out;
  // The root locale makes the result independent of the system's language; under Turkish rules,
  // for example, "I" would become a dotless i. Stored digests and the private markers need the
  // same result everywhere.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Stricter than count_words, which also counts two-letter words: "go" is Other here and "the" is
// English. A Korean word needs two syllables and at least five bytes of keys, so a short one can
// still be Other.
WordKind kind(std::string_view word) {
  std::u32string chars = gareum::unicode::to_utf32(word);
  std::size_t n = chars.size();
  if (n >= 3 && n <= 24 && std::all_of(chars.begin(), chars.end(), is_ascii_letter))
    return WordKind::English;
  if (n >= 2 && n <= 24 && std::all_of(chars.begin(), chars.end(), gareum::hangul::is_syllable) &&
      gareum::hangul::to_keys(word).size() >= 5)
    return WordKind::Korean;
  return WordKind::Other;
}

bool is_transcript(std::string_view text) {
  std::size_t examined = 0;
  std::size_t hits = 0;
  Lines lines(text);
  while (examined < kTranscriptProbe) {
    std::optional<std::string_view> line = lines.next();
    if (!line)
      break;
    std::u32string chars = gareum::unicode::to_utf32(*line);
    std::u32string_view trimmed = trim(chars);
    if (trimmed.empty())
      continue;
    ++examined;
    if (transcript_line(gareum::unicode::from_utf32(trimmed)))
      ++hits;
  }
  // Half of the examined lines is enough: 4 of 8 gives 8 >= 8, while 2 of 5 gives 4 >= 5 and
  // fails. A text with only blank lines has nothing examined and is no transcript.
  return examined > 0 && 2 * hits >= examined;
}

bool is_ai_origin(std::string_view text) {
  if (text.find("가름(Gareum) 입력기의 글 다듬기 도우미") != std::string_view::npos ||
      text.find("gareum-ai-request") != std::string_view::npos ||
      text.find("GAREUM-AI-REQUEST") != std::string_view::npos)
    return true;
  // Each of these three marks may occur in ordinary writing, so they count only together, whereas
  // one of the strings above is enough by itself.
  return text.find("<text>\n") != std::string_view::npos &&
         text.find("\n</text>") != std::string_view::npos && text.find("작업:") != std::string_view::npos;
}

std::map<std::string, std::uint32_t> words(std::string_view text) {
  std::map<std::string, Tally> counts;
  // Composed before anything is counted, so that a word spelled in conjoining jamo and the same
  // word in whole syllables share one count. It is a named variable because `lines` keeps views
  // into it.
  const std::string composed = gareum::unicode::from_utf32(compose_jamo(gareum::unicode::to_utf32(text)));
  bool fenced = false;
  Lines lines(composed);
  while (std::optional<std::string_view> line8 = lines.next()) {
    std::u32string line = gareum::unicode::to_utf32(*line8);
    std::u32string_view trimmed = trim_start(line);
    if (trimmed.starts_with(U"```") || trimmed.starts_with(U"~~~")) {
      // Either marker flips the state, and the marker line itself is never counted. A fence that
      // is not closed leaves out the rest of the text.
      fenced = !fenced;
      continue;
    }
    // The private test sees the line before without_code runs, so a marker inside backticks drops
    // the whole line too.
    if (fenced || skipped_line(line, trimmed) || private_line(*line8))
      continue;
    count_words(without_code(line), counts);
  }
  return bounded(std::move(counts));
}

}  // namespace gareum_learn::text
