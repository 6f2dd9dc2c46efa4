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

}  // namespace

std::optional<std::string> UserDictionary::validURL(std::string_view text) {
  return dictionary_text::validURL(text);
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
