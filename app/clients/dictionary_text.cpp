// Lines, trimming and reference dates of the personal dictionary files.
#include "clients/dictionary_text.h"

#include <unicode/uchar.h>

#include "unicode.h"

namespace gareum::app::dictionary_text {
namespace {

// Splits and joins text at line feeds, trims it by Unicode spaces, accepts https addresses and
// shifts dates between the 1970 and 2001 epochs. The functions keep no state. Address checking
// builds on the trimming and then tests scheme and host in turn.
constexpr double kReferenceSince1970 = 978'307'200.0;

// Line feeds and carriage returns are control characters, not space separators, so they do not
// count; a no-break space does.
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

// Undoes lines exactly: "a\n" splits into "a" and "", and the one line feed between them comes
// back.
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
    // Decodes from a copy, so begin stays in front of the first character that is not a space.
    std::size_t next = begin;
    if (!isSpace(unicode::next(text, next)))
      break;
    begin = next;
  }
  // Moves up after each character that is not a space. For "  a b " begin is 2 and end goes to 3
  // and then 5, giving "a b"; a text of spaces leaves both at its size.
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    if (!isSpace(unicode::next(text, at)))
      end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

namespace {

bool isSchemeCharacter(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The host of "scheme://[user@]host[:port]..."; none when the authority is malformed.
std::optional<std::string_view> hostOf(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An address in brackets has colons of its own, so "[::1]:8443" must be split after the "]",
  // into "[::1]" and ":8443".
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return std::nullopt;
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
    if (!port.empty() && !port.starts_with(':'))
      return std::nullopt;
  } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  // The port still has its colon here. A lone ":" passes, and the size of the number is not
  // tested.
  if (!port.empty())
    for (char c : port.substr(1))
      if (c < '0' || c > '9')
        return std::nullopt;
  return host;
}

}  // namespace

std::optional<std::string> validURL(std::string_view text) {
  std::string address = trimmed(text);
  // Spaces and control characters inside the address are refused, while bytes from 0x80 up pass.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F)
      return std::nullopt;
  std::size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0)
    return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i)
    if (!isSchemeCharacter(address[i], i == 0))
      return std::nullopt;
  if (unicode::ascii_lower(address.substr(0, colon)) != "https")
    return std::nullopt;
  std::string_view rest = std::string_view(address).substr(colon + 1);
  if (!rest.starts_with("//"))
    return std::nullopt;
  std::optional<std::string_view> host = hostOf(rest.substr(2));
  if (!host || host->empty())
    return std::nullopt;
  return address;
}

double sinceReference(platform::Date date) {
  return date.secondsSince1970 - kReferenceSince1970;
}

platform::Date fromReference(double seconds) {
  return platform::Date{seconds + kReferenceSince1970};
}

}  // namespace gareum::app::dictionary_text
