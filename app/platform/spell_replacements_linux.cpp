// Text replacements on Linux: read from the global preferences file under HOME.
#include <mutex>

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
  List userReplacements() override { return *sharedReplacements(); }

  // The list is made once from each parsed domain, which stays the same object while its file does.
  std::shared_ptr<const List> sharedReplacements() override {
    std::shared_ptr<const PropertyDictionary> domain = sharedPersistentDomain(globalDomain);
    std::lock_guard lock(mutex_);
    if (!list_ || domain != domain_) {
      domain_ = domain;
      list_ = std::make_shared<const List>(listOf(domain.get()));
    }
    return list_;
  }

  bool automaticTextReplacementEnabled() override {
    std::shared_ptr<const PropertyDictionary> domain = sharedPersistentDomain(globalDomain);
    if (!domain)
      return true;
    auto found = domain->find(automaticReplacementKey);
    const bool* on = found == domain->end() ? nullptr : found->second.get<bool>();
    return on == nullptr || *on;
  }

 private:
  static List listOf(const PropertyDictionary* domain) {
    List list;
    if (domain == nullptr)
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

  std::mutex mutex_;
  std::shared_ptr<const PropertyDictionary> domain_;
  std::shared_ptr<const List> list_;
};

// Never destroyed: a start-up task on another thread may still be reading the list while the process ends.
SpellReplacements& machineReplacements() {
  static auto* global = new GlobalPreferences;
  return *global;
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
