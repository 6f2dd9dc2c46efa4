// Text helpers of the settings model, over ICU's character properties and grapheme breaks.
#include "settings/settings_text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>

#include "unicode.h"

namespace gareum::app {

namespace {

bool isSpace(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespace(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

template <class Drop>
std::string trim(std::string_view text, Drop drop) {
  std::u32string scalars = unicode::to_utf32(text);
  std::size_t begin = 0, end = scalars.size();
  while (begin < end && drop(scalars[begin]))
    ++begin;
  while (end > begin && drop(scalars[end - 1]))
    --end;
  return unicode::from_utf32(std::u32string_view(scalars).substr(begin, end - begin));
}

struct BreakCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

}  // namespace

std::string trimSpaces(std::string_view text) {
  return trim(text, isSpace);
}

std::string trimWhitespace(std::string_view text) {
  return trim(text, isWhitespace);
}

bool containsWhitespace(std::string_view text) {
  for (char32_t c : unicode::to_utf32(text))
    if (isWhitespace(c))
      return true;
  return false;
}

std::size_t characterCount(std::string_view text) {
  std::u16string units = unicode::to_utf16(text);
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, BreakCloser> breaks(ubrk_open(UBRK_CHARACTER, "",
                                                                reinterpret_cast<const UChar*>(units.data()),
                                                                static_cast<int32_t>(units.size()), &error));
  if (U_FAILURE(error))
    return unicode::to_utf32(text).size();
  std::size_t count = 0;
  ubrk_first(breaks.get());
  while (ubrk_next(breaks.get()) != UBRK_DONE)
    ++count;
  return count;
}

bool endsWithOpenSyllable(std::string_view text) {
  std::u32string scalars = unicode::to_utf32(text);
  if (scalars.empty())
    return false;
  char32_t last = scalars.back();
  return last >= 0xAC00 && last <= 0xD7A3 && (last - 0xAC00) % 28 == 0;
}

}  // namespace gareum::app
