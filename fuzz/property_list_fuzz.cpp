// Property lists as bytes (the defaults files, Info.plist): what reads writes back in both formats and
// then reads back the same; nothing the library cannot take safely ever reaches it.
#include <optional>
#include <string>

#include "fuzz.h"
#include "platform/property_list_file.h"
#include "property_values.h"

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

// What is written reads back, and writing and reading that again changes nothing. (Bytes may differ:
// libplist shares equal data objects only when they happen to meet in its table.)
void checkWrittenBack(const PropertyValue& value, PropertyListFormat format) {
  std::optional<std::string> written = serializePropertyList(value, format);
  require(written.has_value(), "what reads is written");
  std::optional<PropertyValue> once = parsePropertyList(*written);
  require(once.has_value(), "a written property list reads back");
  std::optional<std::string> again = serializePropertyList(*once, format);
  require(again.has_value(), "what was read back is written");
  std::optional<PropertyValue> twice = parsePropertyList(*again);
  require(twice && gareum::fuzz::equivalent(*twice, *once), "a property list writes back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (std::optional<PropertyValue> value = parsePropertyList(gareum::fuzz::text_of(data, size))) {
    checkWrittenBack(*value, PropertyListFormat::binary);
    if (!unwritablePropertyList(*value, PropertyListFormat::xml))
      checkWrittenBack(*value, PropertyListFormat::xml);
  }
  return 0;
}
