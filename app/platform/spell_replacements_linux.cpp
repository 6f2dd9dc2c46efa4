// Text replacements on Linux: read from the global preferences file under HOME.
#include "platform/defaults.h"
#include "platform/installed.h"
#include "platform/spell_replacements.h"

namespace gareum::platform {

namespace {

const std::string* text(const PropertyDictionary& item, std::string_view key) {
  auto found = item.find(key);
  return found == item.end() ? nullptr : found->second.get<std::string>();
}

class GlobalPreferences final : public SpellReplacements {
 public:
  std::map<std::string, std::string> userReplacements() override {
    std::map<std::string, std::string> list;
    std::optional<PropertyDictionary> domain = persistentDomain(globalDomain);
    if (!domain)
      return list;
    auto items = domain->find(replacementItemsKey);
    const PropertyArray* array = items == domain->end() ? nullptr : items->second.get<PropertyArray>();
    if (array == nullptr)
      return list;
    for (const PropertyValue& value : *array) {
      const auto* item = value.get<PropertyDictionary>();
      const std::string* shortcut = item != nullptr ? text(*item, "replace") : nullptr;
      const std::string* with = item != nullptr ? text(*item, "with") : nullptr;
      if (shortcut != nullptr && with != nullptr)
        list[*shortcut] = *with;
    }
    return list;
  }

  bool automaticTextReplacementEnabled() override {
    std::optional<PropertyDictionary> domain = persistentDomain(globalDomain);
    if (!domain)
      return true;
    auto found = domain->find(automaticReplacementKey);
    const bool* on = found == domain->end() ? nullptr : found->second.get<bool>();
    return on == nullptr || *on;
  }
};

GlobalPreferences global;
SpellReplacements& machineReplacements() {
  return global;
}
Installed<SpellReplacements> slot(&machineReplacements);

}  // namespace

SpellReplacements& spellReplacements() {
  return slot.get();
}

SpellReplacements* installSpellReplacements(SpellReplacements* replacements) {
  return slot.install(replacements);
}

}  // namespace gareum::platform
