// The system's text-replacement list as it is read from the global preferences file: whatever its
// bytes, every pair answered is an item of the file's list, every item with both texts is answered,
// and automatic replacement is off only where the file says so.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fuzz.h"
#include "platform/property_list_file.h"
#include "platform/spell_replacements.h"

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

const std::string* textAt(const PropertyDictionary& item, const char* key) {
  auto found = item.find(key);
  return found == item.end() ? nullptr : found->second.get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = gareum::fuzz::text_of(data, size);
  gareum::fuzz::plant(
      gareum::fuzz::scratchHome() / "Library/Preferences" / (std::string(globalDomain) + ".plist"), bytes);
  std::map<std::string, std::string> answered = spellReplacements().userReplacements();
  const bool enabled = spellReplacements().automaticTextReplacementEnabled();

  std::optional<PropertyValue> value = parsePropertyList(bytes);
  const auto* domain = value ? value->get<PropertyDictionary>() : nullptr;
  const PropertyArray* items = nullptr;
  const bool* automatic = nullptr;
  if (domain) {
    if (auto found = domain->find(replacementItemsKey); found != domain->end())
      items = found->second.get<PropertyArray>();
    if (auto found = domain->find(automaticReplacementKey); found != domain->end())
      automatic = found->second.get<bool>();
  }
  std::set<std::string> matched;
  for (const PropertyValue& element : items ? *items : PropertyArray{}) {
    const auto* item = element.get<PropertyDictionary>();
    const std::string* shortcut = item ? textAt(*item, "replace") : nullptr;
    const std::string* with = item ? textAt(*item, "with") : nullptr;
    if (shortcut && with) {
      require(answered.count(*shortcut) == 1, "every item with both texts is answered");
      if (answered.at(*shortcut) == *with)
        matched.insert(*shortcut);
    }
  }
  require(matched.size() == answered.size(), "every pair answered is an item of the list");
  require(enabled == !(automatic && !*automatic), "automatic replacement is off only where the file says so");
  return 0;
}
