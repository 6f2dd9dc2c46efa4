// What a hunk may change in meaning: digit groups, the four patterns of dates, negation, condition and
// commitment, and the kind of change.
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/characters.h"
#include "writing/edit_diff.h"

namespace gareum::app {
namespace {

// The patterns, in ICU syntax, matched without letter case.
constexpr std::string_view kDates =
    R"(\d{1,4}\s*(?:년|개월|월|주일|주|일|시간|시|분|초)|\d{1,4}[./-]\d{1,2}(?:[./-]\d{1,4})?|\d{1,2}:\d{2}|[월화수목금토일]요일|오늘|내일|모레|글피|어제|그제|그저께|(?:이번|다음|지난)\s*(?:주|달|해)|올해|내년|작년|오전|오후|자정|정오|월말|연말|주말|월초|연초|\b(?:mon|tues|wednes|thurs|fri|satur|sun)day\b|\b(?:today|tomorrow|yesterday|tonight)\b|\b(?:next|last)\s+(?:week|month|year)\b|\b(?:jan(?:uary)?|feb(?:ruary)?|march|apr(?:il)?|june?|july?|aug(?:ust)?|sep(?:tember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\b|\b\d{1,2}\s*(?:am|pm)\b)";
// A bare 안 counts when no Hangul touches it on either side, or when a form of 되다 follows. So 안 됨
// and 안됨 both match, while 안내 and 미안 do not.
constexpr std::string_view kNegation =
    R"(않|못|없|아니|마세요|말고|말 것|불가|금지|미완료|미승인|미확정|미정|(?<![가-힣])안(?![가-힣])|안(?=돼|되|된|됨|됩)|\bnot\b|\bno\b|\bnever\b|\bcannot\b|n't\b|\bwithout\b|\bnone\b|\bneither\b|\bnor\b)";
// The endings from 으면 to 면 need Hangul before them and none after: 하면 yields 면, but 면접 and 가면을
// yield nothing.
constexpr std::string_view kCondition =
    R"(만약|만일|경우|조건|단서|다만|한하여|한해|이내|이상|이하|미만|초과|까지만|(?<=[가-힣])(?:으면|라면|다면|거든|면)(?![가-힣])|\bif\b|\bunless\b|\bonly\b|\bprovided\b|\bexcept\b|\buntil\b|\bwithin\b|\bwhen\b|\bas long as\b)";
// 전 and 후 must begin a word and be followed by the end, a non-Hangul character or a listed
// particle. So 전까지 matches, while 오전 and 전화 do not. The lookahead keeps the particle out of the
// token.
constexpr std::string_view kCommitment =
    R"(승인|결재|완료|확정|약속|보장|계약|합의|동의|책임|반드시|틀림없이|하겠|드리겠|드릴[게께]|할[게께]|예정|취소|보류|철회|마감|기한|(?<![가-힣])[전후](?=$|[^가-힣]|이|에|입|인|임|까지|으로|부터)|됨|되었|됐|\bapprov\w*|\bconfirm\w*|\bguarantee\w*|\bpromis\w*|\bcommit\w*|\bagree\w*|\bwill\b|\bshall\b|\bmust\b|\bcomplete\w*|\bcancel\w*|\bdeadline\w*)";

struct Pattern {
  MeaningFlag flag;
  std::string_view source;
};
// Row order matters twice: a row's index also selects its compiled pattern and matcher, and
// meaningFlags pushes flags in this order, which has to follow the declaration order of
// MeaningFlag.
constexpr Pattern kPatterns[] = {{MeaningFlag::dates, kDates},
                                 {MeaningFlag::negation, kNegation},
                                 {MeaningFlag::condition, kCondition},
                                 {MeaningFlag::commitment, kCommitment}};
constexpr std::size_t kPatternCount = std::size(kPatterns);

// Compiled once for the process; a compiled pattern may be shared between threads.
const std::array<std::unique_ptr<icu::RegexPattern>, kPatternCount>& compiled() {
  static std::array<std::unique_ptr<icu::RegexPattern>, kPatternCount> patterns;
  static std::once_flag once;
  // If the lambda throws, the once flag stays unset, so the next call tries to compile again
  // instead of returning a half-filled array.
  std::call_once(once, [] {
    for (std::size_t index = 0; index < kPatternCount; ++index) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError where{};
      icu::UnicodeString source = icu::UnicodeString::fromUTF8(kPatterns[index].source);
      patterns[index].reset(icu::RegexPattern::compile(source, UREGEX_CASE_INSENSITIVE, where, status));
      if (U_FAILURE(status))
        throw std::logic_error("a meaning pattern does not compile");
    }
  });
  return patterns;
}

// A matcher per pattern and thread, reset for each text.
icu::RegexMatcher& matcher(std::size_t index) {
  // A matcher holds its input and position, so threads cannot share one as they share the
  // patterns. It also refers to its pattern, which therefore has to outlive it.
  thread_local std::array<std::unique_ptr<icu::RegexMatcher>, kPatternCount> matchers;
  if (!matchers[index]) {
    UErrorCode status = U_ZERO_ERROR;
    matchers[index].reset(compiled()[index]->matcher(status));
    if (U_FAILURE(status))
      throw std::runtime_error("no matcher for a meaning pattern");
  }
  return *matchers[index];
}

// Folds differences that do not change meaning, so that tokens can be compared for equality: "10
// AM" becomes "10am", "3 일" becomes "3일", and 드릴께 becomes 드릴게.
std::u16string normalisedToken(std::u16string_view match) {
  std::u16string lowered = platform::characters::lower(match), token;
  for (std::size_t at = 0; at < lowered.size();) {
    std::size_t start = at;
    UChar32 scalar;
    U16_NEXT(lowered.data(), at, lowered.size(), scalar);
    if (platform::characters::isWhitespace(static_cast<char32_t>(scalar)))
      continue;
    if (scalar == U'께')
      token += u'게';
    else
      token.append(lowered, start, at - start);
  }
  return token;
}

// A text's characters as NFC texts, each with its first scalar's classes.
struct Character {
  std::u16string text;
  bool whitespace;
  bool punctuation;
};

std::vector<Character> charactersOf(std::u16string_view text) {
  std::vector<std::size_t> offsets = platform::characters::boundaries(text);
  std::vector<Character> list;
  // Counts on boundaries() returning at least one offset even for an empty text; with none, the
  // subtraction would wrap around.
  list.reserve(offsets.size() - 1);
  for (std::size_t index = 0; index + 1 < offsets.size(); ++index) {
    std::u16string_view piece = text.substr(offsets[index], offsets[index + 1] - offsets[index]);
    char32_t first = platform::characters::firstScalar(piece);
    // NFC lets the later comparisons use plain equality: a syllable typed as separate jamo equals
    // its composed form.
    list.push_back({platform::characters::nfc(piece), platform::characters::isWhitespace(first),
                    platform::characters::isPunctuation(first)});
  }
  return list;
}

// Whitespace is dropped in both modes, which is why two texts that differ only in spacing give
// equal lists.
std::vector<std::u16string> texts(const std::vector<Character>& list, bool withPunctuation) {
  std::vector<std::u16string> kept;
  for (const Character& character : list)
    if (!character.whitespace && (withPunctuation || !character.punctuation))
      kept.push_back(character.text);
  return kept;
}

// Counts runs of non-whitespace, so punctuation standing alone is a word: "a - b" has three.
std::size_t wordCount(const std::vector<Character>& list) {
  std::size_t words = 0;
  bool inWord = false;
  for (const Character& character : list) {
    if (!character.whitespace && !inWord)
      ++words;
    inWord = !character.whitespace;
  }
  return words;
}

std::u16string joined(const std::vector<std::u16string>& list) {
  std::u16string whole;
  for (const std::u16string& piece : list)
    whole += piece;
  return whole;
}

// Caps the quadratic table in distance() at 65 × 65 cells when kind() calls it.
constexpr std::size_t kLongestCompared = 64;  // characters

}  // namespace

// Scans once, growing a group until something other than a digit or an inner separator ends it.
// "2,500.75, 3" gives "2500.75" and "3": the second comma has no digit right after it, so it
// closes the group.
std::vector<std::u16string> EditDiff::numbers(std::u16string_view text) {
  std::vector<std::u16string> groups;
  std::u16string group;
  auto digitAt = [&](std::size_t at) {
    if (at >= text.size())
      return false;
    UChar32 scalar;
    U16_NEXT(text.data(), at, text.size(), scalar);
    return platform::characters::isDecimalDigit(static_cast<char32_t>(scalar));
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    UChar32 scalar;
    U16_NEXT(text.data(), at, text.size(), scalar);
    if (platform::characters::isDecimalDigit(static_cast<char32_t>(scalar))) {
      group.append(text.substr(start, at - start));
    } else if ((scalar == u',' || scalar == u'.') && !group.empty() && digitAt(at)) {
      // A dot stays because it changes the value, while a comma is only grouping: "1,000" equals
      // "1000", but "1.5" must not equal "15".
      if (scalar == u'.')
        group += u'.';
    } else if (!group.empty()) {
      groups.push_back(std::move(group));
      // A moved-from string has an unspecified value, so it is cleared before the next group
      // starts.
      group.clear();
    }
  }
  if (!group.empty())
    groups.push_back(std::move(group));
  // Sorted lists with duplicates kept compare by content alone: swapping 3 and 5 in a sentence
  // changes nothing, but losing one of two 3s does.
  std::sort(groups.begin(), groups.end());
  return groups;
}

std::vector<std::u16string> EditDiff::tokens(MeaningFlag pattern, std::u16string_view text) {
  auto found = std::find_if(std::begin(kPatterns), std::end(kPatterns),
                            [&](const Pattern& entry) { return entry.flag == pattern; });
  std::vector<std::u16string> list;
  // A flag without a row in kPatterns, such as numbers or quoted, ends here with an empty list.
  if (found == std::end(kPatterns) || text.empty())
    return list;
  icu::RegexMatcher& match = matcher(static_cast<std::size_t>(found - std::begin(kPatterns)));
  UErrorCode status = U_ZERO_ERROR;
  // The UText reads the caller's buffer without copying it, and its offsets are UTF-16 units, so
  // the match positions can go straight into substr.
  UText* source = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.data()),
                                   static_cast<int64_t>(text.size()), &status);
  match.reset(source);
  while (U_SUCCESS(status) && match.find(status)) {
    int64_t start = match.start64(status), end = match.end64(status);
    if (U_FAILURE(status))
      break;
    list.push_back(
        normalisedToken(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
  }
  utext_close(source);  // the matcher keeps a shallow copy until its next text
  std::sort(list.begin(), list.end());
  return list;
}

// Compares what each side contains, not where: "3일" to "4일" gives both numbers and dates. The
// patterns see only the two texts passed in, so their lookarounds find no Hangul beyond either
// end.
std::vector<MeaningFlag> EditDiff::meaningFlags(std::u16string_view original, std::u16string_view proposed) {
  std::vector<MeaningFlag> flags;
  if (numbers(original) != numbers(proposed))
    flags.push_back(MeaningFlag::numbers);
  for (const Pattern& pattern : kPatterns)
    if (tokens(pattern.flag, original) != tokens(pattern.flag, proposed))
      flags.push_back(pattern.flag);
  return flags;
}

// Tests run from the mildest change to the heaviest, and the first that fits decides. Spacing and
// punctuation come before the flags, so a flagged hunk can still get one of those kinds.
EditKind EditDiff::kind(std::u16string_view original,
                        std::u16string_view proposed,
                        const std::vector<MeaningFlag>& flags) {
  std::vector<Character> left = charactersOf(original), right = charactersOf(proposed);
  std::vector<std::u16string> a = texts(left, true), b = texts(right, true);
  if (a == b)
    return EditKind::spacing;
  std::vector<std::u16string> a2 = texts(left, false), b2 = texts(right, false);
  if (a2 == b2)
    return EditKind::punctuation;
  // Protected terms and quotations say where a hunk lies, not what it changes, so they do not
  // force a rewrite; any other flag does.
  if (std::any_of(flags.begin(), flags.end(), [](MeaningFlag flag) {
        return flag != MeaningFlag::protectedTerm && flag != MeaningFlag::quoted;
      }))
    return EditKind::rewrite;
  // A change of letter case alone is spelling at any length. NFC is applied again because
  // lowercasing and joining can leave text that is no longer normalised.
  if (platform::characters::nfc(platform::characters::lower(joined(a2))) ==
      platform::characters::nfc(platform::characters::lower(joined(b2))))
    return EditKind::spelling;
  if (a2.size() > kLongestCompared || b2.size() > kLongestCompared)
    return EditKind::rewrite;
  if (wordCount(left) != wordCount(right))
    return EditKind::rewrite;
  int edits = distance(a2, b2);
  int longer = static_cast<int>(std::max(a2.size(), b2.size()));
  // Short texts need their own limit, since 3 / 4 is 0 and would make a single edit a rewrite.
  // Beyond that, integer division allows one edit for 4 to 7 characters and two for 8 to 11.
  if (longer <= 3)
    return edits >= 2 ? EditKind::rewrite : EditKind::spelling;
  return edits > longer / 4 ? EditKind::rewrite : EditKind::spelling;
}

int EditDiff::distance(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  const std::size_t n = a.size(), m = b.size();
  if (n == 0 || m == 0)
    return static_cast<int>(n + m);
  std::vector<int> table((n + 1) * (m + 1));
  // cell(i, j) is the distance between the first i characters of a and the first j of b, stored
  // row by row.
  auto cell = [&](std::size_t i, std::size_t j) -> int& { return table[i * (m + 1) + j]; };
  for (std::size_t j = 0; j <= m; ++j)
    cell(0, j) = static_cast<int>(j);
  for (std::size_t i = 0; i <= n; ++i)
    cell(i, 0) = static_cast<int>(i);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      int best = std::min(
          {cell(i - 1, j) + 1, cell(i, j - 1) + 1, cell(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapping two neighbours costs one edit: for "ab" and "ba", cell(2, 2) becomes cell(0, 0) +
      // 1 = 1, where substitutions alone would give 2.
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        best = std::min(best, cell(i - 2, j - 2) + 1);
      cell(i, j) = best;
    }
  }
  return cell(n, m);
}

}  // namespace gareum::app
