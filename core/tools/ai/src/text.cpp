// Unicode text helpers of the AI tool, on ICU's character properties and case mappings.
#include "text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "unicode.h"

namespace gareum_ai::text {
namespace {

namespace unicode = gareum::unicode;

// Trims, measures, cuts and case-maps UTF-8 text by character, not by byte. The trimming and
// counting functions step through the bytes with unicode::next and return views into the caller's
// text, which must outlive them. Case mapping instead goes through an ICU string and returns a new
// one.
icu::UnicodeString to_icu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    // Decoding advances a copy, so pos still marks the start of the first character that is not
    // white space.
    if (!is_white_space(unicode::next(text, next)))
      break;
    pos = next;
  }
  return text.substr(pos);
}

// For "a b " the end moves to 1, then 3, and the last space leaves it there. Text of white space
// alone gives an empty view.
std::string_view trim_end(std::string_view text) {
  // Walk forward, remembering where the last non-white character ended.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    if (!is_white_space(c))
      end = pos;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

bool is_blank(std::string_view text) {
  return trim_start(text).empty();
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count)
    unicode::next(text, pos);
  return count;
}

// The cut falls between characters, and a shorter text comes back whole.
std::string_view prefix(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
    unicode::next(text, pos);
  return text.substr(0, pos);
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString value = to_icu(text);
  // The root locale keeps the result independent of the user's settings: "I" becomes "i" even on a
  // Turkish system.
  value.toLower(icu::Locale::getRoot());
  return from_icu(value);
}

std::string to_upper(std::string_view text) {
  icu::UnicodeString value = to_icu(text);
  // The result can be longer than the input: "ß" becomes "SS".
  value.toUpper(icu::Locale::getRoot());
  return from_icu(value);
}

bool is_alphanumeric(char32_t c) {
  auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC))
    return true;
  // The number categories add characters that are not alphabetic, such as "5" and "²".
  int8_t type = u_charType(code);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// An empty part is found in every text.
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace gareum_ai::text
