// Proposal cleaning, length and meaning checks, and the language verdict.
#include "validate.h"

#include <algorithm>
#include <array>

#include "text.h"
#include "unicode.h"

namespace gareum_ai::validate {
namespace {

namespace unicode = gareum::unicode;

// Cleans a provider's answer and judges it against the source text. finish() strips wrappers
// first, then refuses an empty, overlong or control-bearing proposal, and only flags lesser doubts
// about length, numbers, negations and language. Its limits come from a table indexed by action.
// parse_verdict() uses the same cleaning for a one-word language answer.
constexpr std::array<std::string_view, 8> ANSWER_PREFIXES = {
    "결과:", "결과 글:", "다듬은 글:", "다듬은 문장:", "수정:", "수정된 문장:", "Result:", "Output:",
};

struct QuotePair {
  char32_t open;
  char32_t close;
};
constexpr std::array<QuotePair, 5> QUOTE_PAIRS = {{
    {U'"', U'"'},
    {U'\u201C', U'\u201D'},
    {U'\u300C', U'\u300D'},
    {U'\u300E', U'\u300F'},
    {U'\'', U'\''},
}};

constexpr std::array<std::string_view, 7> KOREAN_NEGATIONS = {"않",     "못",    "없",  "아니",
                                                              "마세요", "말 것", "불가"};

// Entries must be lower case, because negations() compares them with lower-cased words.
constexpr std::array<std::string_view, 12> ENGLISH_NEGATIONS = {
    "no",    "not",    "never",  "can't",  "don't",   "won't",
    "isn't", "cannot", "didn't", "aren't", "doesn't", "without",
};

struct LengthBounds {
  double lower;
  double upper;
  bool meaning_checks;  // numbers and negations
  bool language_check;
};
// Rows are picked by action index, so their order must match the actions'. The bounds are ratios
// of proposal length to source length, in characters.
constexpr std::array<LengthBounds, 8> LENGTH_BOUNDS = {{
    {0.3, 3.0, true, true},     // polish
    {0.08, 1.6, true, true},    // shorten
    {0.3, 3.0, true, true},     // formal
    {0.3, 3.0, true, true},     // casual
    {0.2, 4.0, true, false},    // translate_en
    {0.2, 4.0, true, false},    // translate_ko
    {0.05, 6.0, false, false},  // reply
    {0.05, 6.0, false, false},  // custom
}};

constexpr std::string_view kFence = "```";

// A control character other than a tab or a line break (a line feed, or a carriage return before one):
// nothing a rewrite needs, and in a document it would hide or reorder text.
bool holds_control(std::string_view text) {
  // Checking single bytes is enough, since every byte of a multi-byte UTF-8 character is 0x80 or
  // higher.
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 || byte == '\t' || byte == '\n')
      continue;
    if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
      continue;
    return true;
  }
  return false;
}

std::string_view strip_fence(std::string_view text) {
  if (!text.starts_with(kFence))
    return text;
  std::size_t last = text.rfind(kFence);
  // A closing fence before index 4 would overlap the opening one or leave nothing between them, so
  // the text is returned as it is.
  if (last < 4)
    return text;
  // For "```text\nHi\n```" the last fence is at 11, the inner part is "text\nHi\n", and dropping
  // the tag line and trimming leaves "Hi". Anything after the last fence is lost.
  std::string_view inner = text.substr(3, last - 3);
  if (std::size_t feed = inner.find('\n'); feed != std::string_view::npos) {
    std::string_view tag = inner.substr(0, feed);
    bool plain = std::all_of(tag.begin(), tag.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    // A first line holding a space or punctuation is content and stays. An empty one, from a bare
    // fence, counts as a tag.
    if (plain)
      inner = inner.substr(feed + 1);
  }
  return text::trim(inner);
}

std::string_view strip_tags(std::string_view text) {
  while (text.starts_with("<text>"))
    text.remove_prefix(6);
  while (text.ends_with("</text>"))
    text.remove_suffix(7);
  return text::trim(text);
}

std::string_view strip_labels(std::string_view text) {
  // One pass can remove several labels, but only in table order. "Output: Result: x" loses
  // "Output:" now and "Result:" in the next pass of strip_wrappers().
  for (std::string_view prefix : ANSWER_PREFIXES) {
    if (text.starts_with(prefix))
      text = text::trim(text.substr(prefix.size()));
  }
  return text;
}

std::string_view strip_quotes(std::string_view text) {
  for (const QuotePair& pair : QUOTE_PAIRS) {
    std::u32string chars = unicode::to_utf32(text);
    if (chars.size() < 2 || chars.front() != pair.open || chars.back() != pair.close)
      continue;
    auto opens = std::count(chars.begin(), chars.end(), pair.open);
    // The outer marks must be the only ones. `"a" and "b"` starts and ends with a quote but holds
    // four, so it is kept.
    bool enclosed = pair.open != pair.close ? opens == 1 : opens == 2;
    if (!enclosed)
      continue;
    // The view is cut in bytes, not characters: a curly quote takes three bytes in UTF-8, a
    // straight one takes one.
    std::size_t open_bytes = unicode::encode(pair.open).size();
    std::size_t close_bytes = unicode::encode(pair.close).size();
    text = text::trim(text.substr(open_bytes, text.size() - open_bytes - close_bytes));
  }
  return text;
}

// Matches do not overlap. `part` must not be empty, or the search would never advance.
std::size_t count_occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(part); pos != std::string_view::npos;
       pos = text.find(part, pos + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace

// Wrappers can be nested, such as quotes inside a fence inside tags, so the four steps repeat
// until nothing changes, three times at most.
std::string strip_wrappers(std::string_view input) {
  std::string current(text::trim(input));
  for (int pass = 0; pass < 3; ++pass) {
    std::string_view view = current;
    view = strip_fence(view);
    view = strip_tags(view);
    view = strip_labels(view);
    view = strip_quotes(view);
    if (view == current)
      break;
    current = std::string(view);
  }
  return current;
}

std::variant<Accepted, Refused> finish(std::size_t action,
                                       std::string_view source,
                                       std::string_view proposal) {
  // at() throws when the action is outside the table.
  const LengthBounds& bounds = LENGTH_BOUNDS.at(action);
  std::string cleaned = strip_wrappers(proposal);
  if (cleaned.empty())
    return Refused{"empty_proposal"};
  std::size_t proposal_chars = text::length(cleaned);
  if (proposal_chars > MAX_PROPOSAL_CHARS || holds_control(cleaned))
    return Refused{"invalid_proposal"};

  std::vector<std::string> flags;
  std::size_t source_chars = text::length(source);
  // In a very short source a few characters swing the ratio too far, so under 8 characters it is
  // not checked.
  if (source_chars >= 8) {
    double ratio = static_cast<double>(proposal_chars) / static_cast<double>(source_chars);
    // For shorten, with an upper bound of 1.6, a source of 100 characters gets a flag at 170 and a
    // refusal at 330. A proposal that is too short is only flagged.
    if (ratio > 2.0 * bounds.upper)
      return Refused{"invalid_proposal"};
    if (ratio < bounds.lower || ratio > bounds.upper)
      flags.push_back("length_ratio");
  }
  if (bounds.meaning_checks) {
    // The runs are sorted, so moving a number is no change, but regrouping is: "1,000" gives "000"
    // and "1", while "1000" gives one run.
    if (digits(source) != digits(cleaned))
      flags.push_back("numbers_changed");
    // Only the counts are compared, so replacing one negation with another raises no flag.
    if (negations(source) != negations(cleaned))
      flags.push_back("negation_changed");
  }
  if (bounds.language_check) {
    Language before = hangul_dominant(source);
    Language after = hangul_dominant(cleaned);
    if (before != Language::undetermined && after != Language::undetermined && before != after) {
      flags.push_back("language_changed");
    }
  }
  return Accepted{std::move(cleaned), std::move(flags)};
}

std::vector<std::string> digits(std::string_view text) {
  std::vector<std::string> runs;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] < '0' || text[pos] > '9') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
      ++end;
    runs.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  // Sorting is by bytes, not by value: "3 of 12 in 2024" gives "12", "2024", "3".
  std::stable_sort(runs.begin(), runs.end());
  return runs;
}

std::size_t negations(std::string_view text) {
  std::size_t count = 0;
  for (std::string_view marker : KOREAN_NEGATIONS)
    count += count_occurrences(text, marker);

  std::string lower = text::to_lower(text);
  std::string word;
  auto end_word = [&] {
    if (std::find(ENGLISH_NEGATIONS.begin(), ENGLISH_NEGATIONS.end(), word) != ENGLISH_NEGATIONS.end())
      ++count;
    word.clear();
  };
  for (std::size_t pos = 0; pos < lower.size();) {
    std::size_t start = pos;
    char32_t c = unicode::next(lower, pos);
    // The apostrophe belongs to the word, which keeps "don't" whole. Whole words are compared, so
    // "nothing" does not count as "not".
    if (c == U'\'' || text::is_alphanumeric(c)) {
      word.append(lower, start, pos - start);
    } else {
      end_word();
    }
  }
  // The last word has no separator after it, so it is closed here. An empty word matches no entry.
  end_word();
  return count;
}

Language hangul_dominant(std::string_view text) {
  std::size_t hangul = 0, latin = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    // Only precomposed syllables count as Hangul; single jamo count for neither side.
    if (c >= 0xAC00 && c <= 0xD7A3) {
      ++hangul;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      ++latin;
    }
  }
  // One letter is too little to judge by. On a tie Korean wins: "가 a" has one of each.
  if (hangul + latin < 2)
    return Language::undetermined;
  return hangul >= latin ? Language::korean : Language::not_korean;
}

Verdict parse_verdict(std::string_view answer) {
  std::string upper = text::to_upper(strip_wrappers(answer));
  bool korean = text::contains(upper, "KOREAN");
  bool english = text::contains(upper, "ENGLISH");
  // Equal means that neither name or both were found, so "Korean, not English" is unclear.
  if (korean == english)
    return Verdict::unclear;
  return korean ? Verdict::korean : Verdict::english;
}

}  // namespace gareum_ai::validate
