// Phrase normalisation and character classes, on ICU's composition, case and property data.
#include "text.h"

#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>

#include "digest.h"
#include "unicode.h"

namespace gareum_assist {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
};

// Like the other tables passed to in(), this one must stay sorted and free of overlaps, because
// the lookup is a binary search.
constexpr Range kRefused[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF},
};

// Characters that stay attached to the one before them: combining marks, Hangul vowels and finals
// in conjoining form, variation selectors, emoji skin tones and tags. Both is_word and is_boundary
// depend on this table.
constexpr Range kExtend[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0900, 0x0903},   {0x093A, 0x094F},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
    {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200C, 0x200D}, {0x20D0, 0x20FF},
    {0x302A, 0x302F},   {0x3099, 0x309A},   {0xD7B0, 0xD7FF},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
  // The search finds the first range that starts after c, so only the range before it can hold c.
  // For 0x85 in kRefused it stops at 0x200B, and the range before, 0x7F to 0x9F, contains it; 0x41
  // lands after 0x00 to 0x1F and is not found.
  auto found = std::upper_bound(std::begin(table), std::end(table), c,
                                [](char32_t key, const Range& range) { return key < range.first; });
  // When c lies below the first range there is no earlier one, and the test against begin keeps
  // prev() from stepping out of the table.
  return found != std::begin(table) && c <= std::prev(found)->last;
}

bool is_regional_indicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Scripts without letter case, where the lower-case mapping changes nothing.
constexpr Range kCaseless[] = {
    {0x1100, 0x11FF}, {0x3000, 0x303F}, {0x3130, 0x318F}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
};

// Whether every character is ASCII or caseless, so that lower-casing is a matter of A to Z.
bool caseless(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    // Hangul and CJK take three bytes; decode those here, the rest through the general decoder.
    if ((lead & 0xF0) == 0xE0 && pos + 2 < text.size()) {
      auto second = static_cast<unsigned char>(text[pos + 1]);
      auto third = static_cast<unsigned char>(text[pos + 2]);
      if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
        // The bytes EA B0 80 give 0xA000 + 0xC00 + 0 = 0xAC00, the first Hangul syllable.
        char32_t c = (char32_t(lead & 0x0F) << 12) | (char32_t(second & 0x3F) << 6) | (third & 0x3F);
        if (!in(kCaseless, c))
          return false;
        pos += 3;
        continue;
      }
    }
    // The decoder moves pos forward itself. Characters outside the table count as cased even if
    // they have no case; that costs only the slower path through ICU in lower().
    if (!in(kCaseless, gareum::unicode::next(text, pos)))
      return false;
  }
  return true;
}

// The offset is taken by value, so the decoder's advance does not reach the caller.
char32_t at(std::string_view text, std::size_t offset) {
  return gareum::unicode::next(text, offset);
}

}  // namespace

bool is_refused(char32_t c) {
  return in(kRefused, c);
}

bool is_whitespace(char32_t c) {
  if (c < 0x80)
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_extend(char32_t c) {
  return in(kExtend, c);
}

// Attached marks count as part of a word, so a combining accent such as U+0301, which is neither
// alphabetic nor a number, does not split the word it stands in.
bool is_word(char32_t c) {
  auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC))
    return true;
  auto type = u_charType(code);
  if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER)
    return true;
  return is_extend(c);
}

// An offset of 0 would wrap in the first subtraction, so callers must test for it. For the bytes
// C3 A9 and offset 2, the scan steps back to 0, decodes U+00E9 and leaves the offset at 0.
char32_t previous(std::string_view text, std::size_t& offset) {
  std::size_t start = offset - 1;
  // A scalar value spans at most four bytes; step back over continuation bytes.
  while (start > 0 && offset - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    --start;
  std::size_t pos = start;
  char32_t c = gareum::unicode::next(text, pos);
  // The decoded character must end exactly at the old offset. With "a" followed by a stray byte 80
  // and offset 2, the scan reaches the "a", which ends at 1, so only the stray byte is consumed
  // and reported as the replacement character.
  if (pos != offset) {  // ill-formed: treat the last byte alone
    start = offset - 1;
    c = gareum::unicode::kReplacement;
  }
  offset = start;
  return c;
}

// Text already in NFC comes back as it is, and so does the input when ICU reports an error; the
// caller is not told of the failure.
std::string compose(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status))
    return std::string(text);
  icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status))
    return std::string(text);
  // ICU functions do nothing when entered with a failure status, so an error from the check above
  // must be cleared before normalizing.
  status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  nfc->normalizeUTF8(0, piece, sink, nullptr, status);
  return U_SUCCESS(status) ? out : std::string(text);
}

// True matches the case where lower() takes its ASCII path and finds no letter to change. False
// does not mean that the text would change: a lower-case "é" gives false because it is not in the
// caseless table.
bool lower_is_identity(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }) &&
         caseless(text);
}

// The result can differ in length from the input: U+0130 takes two bytes and becomes "i" with
// U+0307, three bytes. Byte offsets in one must not be used in the other.
std::string lower(std::string_view text) {
  if (caseless(text)) {
    std::string out(text);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z')
        ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  // The root locale: no language-specific mappings.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                            nullptr, status);
  return U_SUCCESS(status) ? out : std::string(text);
}

std::optional<std::string> normalize(std::string_view text) {
  if (text.size() > kMaxTextBytes || !gareum::unicode::valid_utf8(text))
    return std::nullopt;
  // This runs before spaces are folded, so a tab or line feed refuses the text although
  // is_whitespace would accept it as a gap.
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_refused(gareum::unicode::next(text, pos)))
      return std::nullopt;
  }
  std::string composed = compose(text);
  std::string out;
  out.reserve(composed.size());
  std::size_t characters = 0;
  bool gap = false;
  for (std::size_t pos = 0; pos < composed.size();) {
    std::size_t start = pos;
    char32_t c = gareum::unicode::next(composed, pos);
    if (is_whitespace(c)) {
      // A gap is only noted here and written when another character follows. Leading and trailing
      // space therefore vanish, and " a  b " becomes "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) {
      out.push_back(' ');
      ++characters;
      gap = false;
    }
    out.append(composed, start, pos - start);
    ++characters;
  }
  // The count is of scalar values after composition, with the single spaces included: "a b" counts
  // 3. Blank text counts 0 and is refused by the minimum.
  if (characters < kMinPhraseChars || characters > kMaxPhraseChars)
    return std::nullopt;
  return out;
}

// The id depends on the exact bytes, so spellings of one phrase share an id only if they were
// normalized first.
std::string phrase_id(std::string_view phrase) {
  return gareum::digest::sha256_hex(phrase);
}

bool is_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size())
    return true;
  char32_t after = at(text, offset);
  // A copy is passed because previous() moves its argument, and the original offset is needed
  // again for the count below.
  std::size_t start = offset;
  char32_t before = previous(text, start);
  // Regional indicators form flags in pairs, counted from the start of their run. In a run of
  // four, the cut after the second has 2 before it and is allowed; after the first or third the
  // count is odd and the cut would split a flag.
  if (is_regional_indicator(after)) {
    std::size_t run = 0;
    for (std::size_t pos = offset; pos > 0;) {
      if (!is_regional_indicator(previous(text, pos)))
        break;
      ++run;
    }
    if (run % 2 == 1)
      return false;
  }
  // A zero-width joiner ties the next character to the one before, as in emoji sequences.
  if (before == 0x200D)
    return false;
  if (is_extend(after))
    return false;
  // A leading Hangul consonant may combine with what follows. A vowel after it is already caught
  // by is_extend; this also covers a second leading consonant or a whole syllable.
  if (before >= 0x1100 && before <= 0x115F)
    return false;
  return true;
}

}  // namespace gareum_assist
