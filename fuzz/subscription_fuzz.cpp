// The dictionary subscription: the downloaded page, the cache file that holds its text under its
// address, and the address itself.
#include <string>

#include "fuzz.h"
#include "shell/user_dictionary.h"
#include "user_dictionary.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

// The cache holds the dictionary text of the page it was downloaded from, under its address.
void checkSubscription(std::string_view body) {
  constexpr std::string_view address = "https://example.org/gareum/dictionary.txt";
  std::string text = user_dictionary::extract(body);
  std::string cache = app::UserDictionary::cacheText(address, text);
  require(app::UserDictionary::cachedText(cache, address) == text, "the cache gives back its text");
  require(!app::UserDictionary::cachedText(cache, "https://example.org/other.txt"),
          "a cache from another address is not used");
  user_dictionary::parse(text);
  app::UserDictionary::cachedText(body, address);
  if (std::optional<std::string> valid = app::UserDictionary::validURL(body))
    require(app::UserDictionary::validURL(*valid) == valid, "a valid address stays valid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkSubscription(gareum::fuzz::text_of(data, size));
  return 0;
}
