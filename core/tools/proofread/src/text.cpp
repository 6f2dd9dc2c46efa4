// Character classes, NFC and offset counting used by the checker.
#include "text.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <array>

#include "unicode.h"

namespace gareum_proofread {
namespace {

// Sorts single code points into classes by fixed ranges and this table, normalizes text through
// ICU, and converts byte positions into character and UTF-16 counts. The functions keep no state.
// The class tests take a decoded code point, so callers step through UTF-8 with
// gareum::unicode::next first.
constexpr std::array<char32_t, 23> kPunctuation = {
    U'.',      U',',      U'!',      U'?',      U';',      U':',      U'(',      U')',
    U'[',      U']',      U'{',      U'}',      U'"',      U'\'',     U'\u201C', U'\u201D',
    U'\u2018', U'\u2019', U'\u2026', U'\u3002', U'\u3001', U'\uFF01', U'\uFF1F'};

}  // namespace

bool punctuation(char32_t c) {
  return std::find(kPunctuation.begin(), kPunctuation.end(), c) != kPunctuation.end();
}

namespace text {

std::string nfc(std::string_view text) {
  std::string input = gareum::unicode::repair_utf8(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  // When ICU fails, here or below, the caller gets the repaired but uncomposed text and no sign of
  // the failure.
  if (U_FAILURE(status))
    return input;
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(input.size()));
  normalizer->normalizeUTF8(0, icu::StringPiece(input.data(), static_cast<int32_t>(input.size())), sink,
                            nullptr, status);
  if (U_FAILURE(status))
    return input;
  return out;
}

bool whitespace(char32_t c) {
  // Includes the no-break spaces U+00A0 and U+202F, but not the zero-width space U+200B.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool hangul_syllable(char32_t c) {
  return c >= 0xAC00 && c <= 0xD7A3;
}

bool korean(char32_t c) {
  return hangul_syllable(c) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || punctuation(c);
}

bool control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  // next moves pos past one whole character, so the loop counts code points, not bytes or visible
  // clusters.
  for (std::size_t pos = 0; pos < text.size(); ++count)
    gareum::unicode::next(text, pos);
  return count;
}

std::size_t utf16_offset(std::string_view text, std::size_t end) {
  // In "가나" the byte offset 3 gives 1. The offset must fall on a character boundary.
  return gareum::unicode::utf16_length(text.substr(0, end));
}

}  // namespace text
}  // namespace gareum_proofread
