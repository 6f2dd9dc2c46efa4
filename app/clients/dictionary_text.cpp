// Lines, trimming and reference dates of the personal dictionary files.
#include "clients/dictionary_text.h"

#include <unicode/uchar.h>

#include "unicode.h"

namespace gareum::app::dictionary_text {
namespace {

constexpr double kReferenceSince1970 = 978'307'200.0;

bool isSpace(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

}  // namespace

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string join(const std::vector<std::string>& pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0)
      text += '\n';
    text += pieces[i];
  }
  return text;
}

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isSpace(unicode::next(text, next)))
      break;
    begin = next;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    if (!isSpace(unicode::next(text, at)))
      end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

double sinceReference(platform::Date date) {
  return date.secondsSince1970 - kReferenceSince1970;
}

platform::Date fromReference(double seconds) {
  return platform::Date{seconds + kReferenceSince1970};
}

}  // namespace gareum::app::dictionary_text
