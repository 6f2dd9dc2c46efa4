// The user dictionary subscription: its address, and the cache's text of what was downloaded from it.
#include "clients/dictionary_text.h"
#include "shell/user_dictionary.h"
#include "unicode.h"

namespace gareum::app {
namespace {

// The first line names the address, as a comment the dictionary readers skip.
constexpr std::string_view kSourcePrefix = "# subscription: ";

std::string sourceLine(std::string_view address) {
  return std::string(kSourcePrefix) + std::string(address) + "\n";
}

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
  if (!port.empty())
    for (char c : port.substr(1))
      if (c < '0' || c > '9')
        return std::nullopt;
  return host;
}

}  // namespace

std::optional<std::string> UserDictionary::validURL(std::string_view text) {
  std::string address = dictionary_text::trimmed(text);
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

std::string UserDictionary::cacheText(std::string_view address, std::string_view text) {
  return sourceLine(address) + std::string(text);
}

std::optional<std::string> UserDictionary::cachedText(std::string_view cache, std::string_view address) {
  const std::string source = sourceLine(address);
  if (!cache.starts_with(source))
    return std::nullopt;
  return std::string(cache.substr(source.size()));
}

}  // namespace gareum::app
