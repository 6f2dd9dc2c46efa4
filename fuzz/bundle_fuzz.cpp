// The settings bundle's reader and its import into empty preferences and lists.
#include "bundle.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view text = fuzz::text_of(data, size);
  bundle::parse(text);
  prefs::WordPreferences preferences;
  exceptions::Exceptions lists;
  bundle::import(text, preferences, lists);
  return 0;
}
