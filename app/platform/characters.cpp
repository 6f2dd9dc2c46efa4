// Grapheme boundaries and the counts and cuts made of them, character classes, NFC, lower-casing and
// trimming over ICU.
#include "platform/characters.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <memory>
#include <stdexcept>

#include "unicode.h"

namespace gareum::platform::characters {
namespace {

// Cuts and classifies text as UTF-16 through ICU, with UTF-8 overloads that convert on the way in
// and out. The counts and cuts all rest on boundaries(), whose offsets keep a cut from splitting a
// grapheme cluster. That function reuses one break iterator per thread, so it sets its text anew
// at each call. The trimming and classifying functions work on single scalars instead and need no
// iterator.
const UChar* units(std::u16string_view text) {
  return reinterpret_cast<const UChar*>(text.data());
}

// A read-only alias, not a copy: the caller's text must outlive it. The false says that the text
// need not end in a NUL.
icu::UnicodeString alias(std::u16string_view text) {
  return icu::UnicodeString(false, units(text), static_cast<int32_t>(text.size()));
}

std::u16string copyOf(const icu::UnicodeString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()),
                        static_cast<std::size_t>(text.length()));
}

// One character iterator per thread: making one costs far more than using it.
icu::BreakIterator& characterIterator() {
  // If making the iterator throws, the variable stays uninitialized and the thread's next call
  // tries again.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made)
      throw std::runtime_error("ICU has no character break rules");
    return made;
  }();
  return *iterator;
}

// A tab or a space separator (general category Zs).
bool isSpace(char32_t scalar) {
  return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr)
    throw std::runtime_error("ICU has no NFC data");
  return *normalizer;
}

}  // namespace

std::vector<std::size_t> boundaries(std::u16string_view text) {
  // Offset 0 is there even for an empty text, so callers can take size() - 1 as the count without
  // wrapping below zero.
  std::vector<std::size_t> offsets{0};
  if (text.empty())
    return offsets;
  offsets.reserve(text.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  UText* source = utext_openUChars(nullptr, units(text), static_cast<int64_t>(text.size()), &status);
  icu::BreakIterator& iterator = characterIterator();
  // Setting the text also puts the iterator at its start, so the first next() gives the end of the
  // first cluster. "e", U+0301, "x" yields 0, 2, 3.
  iterator.setText(source, status);
  if (U_FAILURE(status)) {
    utext_close(source);
    // No rules to go by: every code point stands alone.
    for (std::size_t at = 0; at < text.size();) {
      // A surrogate pair advances two units and a lone surrogate one, so the loop always moves on
      // and ends exactly at the text's length.
      at += U16_IS_LEAD(text[at]) && at + 1 < text.size() && U16_IS_TRAIL(text[at + 1]) ? 2 : 1;
      offsets.push_back(at);
    }
    return offsets;
  }
  // The last boundary before DONE is the text's length, so the closing offset needs no separate
  // step.
  for (int32_t next = iterator.next(); next != icu::BreakIterator::DONE; next = iterator.next())
    offsets.push_back(static_cast<std::size_t>(next));
  // The iterator holds its own shallow copy of the UText; the next call gives it another text.
  utext_close(source);
  return offsets;
}

std::size_t characterCount(std::u16string_view text) {
  return boundaries(text).size() - 1;
}

std::size_t characterCount(std::string_view utf8) {
  return characterCount(unicode::to_utf16(utf8));
}

std::u16string lastCharacters(std::u16string_view text, std::size_t count) {
  std::vector<std::size_t> bounds = boundaries(text);
  std::size_t characters = bounds.size() - 1;
  // This also keeps characters - count below from wrapping around.
  if (characters <= count)
    return std::u16string(text);
  // With 5 characters and a count of 2, the cut begins at bounds[3], where the fourth character
  // starts.
  return std::u16string(text.substr(bounds[characters - count]));
}

std::string lastCharacters(std::string_view utf8, std::size_t count) {
  return unicode::string(lastCharacters(unicode::to_utf16(utf8), count));
}

std::u16string dropLastCharacters(std::u16string_view text, std::size_t count) {
  std::vector<std::size_t> bounds = boundaries(text);
  std::size_t characters = bounds.size() - 1;
  if (characters <= count)
    return std::u16string();
  // Cuts at the same offset as lastCharacters, so for equal counts the two results join up to the
  // whole text.
  return std::u16string(text.substr(0, bounds[characters - count]));
}

std::string firstCharacters(std::string_view utf8, std::size_t count) {
  std::u16string text = unicode::to_utf16(utf8);
  std::vector<std::size_t> starts = boundaries(text);
  // starts holds one more entry than there are characters: 3 characters give 4, so a count of 3
  // returns the text, in its own bytes without conversion.
  if (starts.size() <= count + 1)
    return std::string(utf8);
  return unicode::string(std::u16string_view(text).substr(0, starts[count]));
}

char32_t firstScalar(std::u16string_view character) {
  if (character.empty())
    return 0xFFFD;
  UChar32 scalar;
  std::size_t at = 0;
  // Joins a surrogate pair into one scalar; an unpaired surrogate comes back as its own value.
  U16_NEXT(units(character), at, character.size(), scalar);
  return static_cast<char32_t>(scalar);
}

bool isWhitespace(char32_t scalar) {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isPunctuation(char32_t scalar) {
  return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_P_MASK) != 0;
}

bool isDecimalDigit(char32_t scalar) {
  return u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
}

std::u16string nfc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString normal = nfcNormalizer().normalize(alias(text), status);
  // If ICU fails, the text is returned as it came, so the result is not certain to be in NFC.
  return U_FAILURE(status) ? std::u16string(text) : copyOf(normal);
}

bool isNFC(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  bool normal = nfcNormalizer().isNormalized(alias(text), status);
  // A failed check counts as not normalized.
  return U_SUCCESS(status) && normal;
}

std::u16string lower(std::u16string_view text) {
  icu::UnicodeString copy(units(text), static_cast<int32_t>(text.size()));
  // Lower-casing can change the length: U+0130 becomes "i" and U+0307, two units for one. The root
  // locale keeps Turkish rules for "I" out.
  copy.toLower(icu::Locale::getRoot());
  return copyOf(copy);
}

std::u16string_view trimWhitespace(std::u16string_view text) {
  std::size_t begin = 0;
  // For a text of nothing but whitespace, begin reaches the end, the second loop never runs and
  // the result is empty.
  while (begin < text.size()) {
    UChar32 scalar;
    std::size_t next = begin;
    U16_NEXT(units(text), next, text.size(), scalar);
    if (!isWhitespace(static_cast<char32_t>(scalar)))
      break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    UChar32 scalar;
    std::size_t previous = end;
    // begin is the lower bound, so the backward step never reads into the part already trimmed.
    U16_PREV(units(text), begin, previous, scalar);
    if (!isWhitespace(static_cast<char32_t>(scalar)))
      break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

std::string trimWhitespace(std::string_view utf8) {
  // The inner view points into the temporary UTF-16 string, which lives until the end of this full
  // expression; storing the view first would leave it dangling.
  return unicode::string(trimWhitespace(unicode::to_utf16(utf8)));
}

std::string trimSpaces(std::string_view utf8) {
  // In UTF-32 each element is a whole scalar, so both ends can move by single steps.
  std::u32string scalars = unicode::to_utf32(utf8);
  std::size_t begin = 0, end = scalars.size();
  while (begin < end && isSpace(scalars[begin]))
    ++begin;
  while (end > begin && isSpace(scalars[end - 1]))
    --end;
  return unicode::from_utf32(std::u32string_view(scalars).substr(begin, end - begin));
}

bool containsWhitespace(std::string_view utf8) {
  for (char32_t scalar : unicode::to_utf32(utf8))
    if (isWhitespace(scalar))
      return true;
  return false;
}

bool endsWithOpenSyllable(std::string_view utf8) {
  std::u32string scalars = unicode::to_utf32(utf8);
  if (scalars.empty())
    return false;
  char32_t last = scalars.back();
  // Precomposed syllables come in runs of 28, the first of each without a final consonant: U+AC00
  // (offset 0) and U+AC1C (offset 28) are open, U+AC01 (offset 1) is not. A syllable spelled in
  // separate jamo lies outside the range and gives false.
  return last >= 0xAC00 && last <= 0xD7A3 && (last - 0xAC00) % 28 == 0;
}

}  // namespace gareum::platform::characters
