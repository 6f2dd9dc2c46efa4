// The settings that hold collections and records: application lists and maps, extra switch taps,
// command bindings and application profiles.
#include <algorithm>

#include "platform/key_path.h"
#include "settings/setting_values.h"
#include "settings/settings.h"
#include "settings/settings_cache.h"

namespace gareum::app {

namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// A stored dictionary whose every value is a text; none otherwise.
std::optional<Settings::TextMap> textMap(std::string_view key) {
  std::optional<PropertyDictionary> stored = Settings::defaults()->dictionary(key);
  if (!stored)
    return std::nullopt;
  Settings::TextMap map;
  for (const auto& [name, value] : *stored) {
    const auto* text = value.get<std::string>();
    if (!text)
      return std::nullopt;
    map.emplace(name, *text);
  }
  return map;
}

void storeTextMap(std::string_view key, const Settings::TextMap& map) {
  PropertyDictionary dictionary;
  for (const auto& [name, text] : map)
    dictionary.emplace(name, PropertyValue(text));
  Settings::defaults()->set(key, PropertyValue(std::move(dictionary)));
}

Settings::TextList textList(std::string_view key, Settings::TextList fallback) {
  return Settings::defaults()->stringArray(key).value_or(std::move(fallback));
}

void storeTextList(std::string_view key, const Settings::TextList& list) {
  Settings::defaults()->set(key, PropertyValue(platform::propertyArray(list)));
}

}  // namespace

#define GAREUM_SETTINGS_DEFINE_MODIFY(Type, name, Name)                   \
  void Settings::modify##Name(const std::function<void(Type&)>& change) { \
    Type value = name();                                                  \
    change(value);                                                        \
    set##Name(value);                                                     \
  }

#define GAREUM_SETTINGS_DEFINE_TEXT_LIST(name, Name, fallback)          \
  namespace Settings {                                                  \
  namespace {                                                           \
  Cached<TextList>& name##Cache() {                                     \
    static Cached<TextList> cache;                                      \
    return cache;                                                       \
  }                                                                     \
  TextList read##Name() {                                               \
    return textList(#name, fallback);                                   \
  }                                                                     \
  }                                                                     \
  }                                                                     \
  Settings::TextList Settings::name() {                                 \
    return name##Cache().get(read##Name);                               \
  }                                                                     \
  bool Settings::listedIn##Name(std::string_view value) {               \
    bool found = false;                                                 \
    name##Cache().with(read##Name, [&](const TextList& list) {          \
      found = std::find(list.begin(), list.end(), value) != list.end(); \
    });                                                                 \
    return found;                                                       \
  }                                                                     \
  void Settings::set##Name(const TextList& value) {                     \
    storeTextList(#name, value);                                        \
  }                                                                     \
  GAREUM_SETTINGS_DEFINE_MODIFY(TextList, name, Name)
GAREUM_SETTINGS_TEXT_LISTS(GAREUM_SETTINGS_DEFINE_TEXT_LIST)
#undef GAREUM_SETTINGS_DEFINE_TEXT_LIST

#define GAREUM_SETTINGS_DEFINE_TEXT_MAP(name, Name)                      \
  Settings::TextMap Settings::name() {                                   \
    static Cached<TextMap> cache;                                        \
    return cache.get([] { return textMap(#name).value_or(TextMap()); }); \
  }                                                                      \
  void Settings::set##Name(const TextMap& value) {                       \
    storeTextMap(#name, value);                                          \
  }                                                                      \
  GAREUM_SETTINGS_DEFINE_MODIFY(TextMap, name, Name)
GAREUM_SETTINGS_TEXT_MAPS(GAREUM_SETTINGS_DEFINE_TEXT_MAP)
#undef GAREUM_SETTINGS_DEFINE_TEXT_MAP

namespace {

std::set<std::uint16_t> storedTaps() {
  std::optional<PropertyValue> stored = Settings::defaults()->object("extraTaps");
  const auto* array = stored ? stored->get<PropertyArray>() : nullptr;
  if (!array)
    return {};
  std::set<std::uint16_t> taps;
  for (const PropertyValue& element : *array) {
    std::optional<std::int64_t> code = values::exactInteger(element);
    if (!code)
      return {};
    // A number outside the key-code range names no key; it is passed over.
    if (*code >= 0 && *code <= 0xFFFF)
      taps.insert(static_cast<std::uint16_t>(*code));
  }
  return taps;
}

Settings::Bindings storedBindings() {
  Settings::Bindings bindings;
  for (const auto& [name, text] : textMap("bindings").value_or(Settings::TextMap())) {
    if (std::optional<Command> command = Command::fromRawValue(name))
      bindings.emplace(*command, KeyBinding::fromStored(text));
  }
  return bindings;
}

AppProfiles storedProfiles() {
  std::optional<platform::Data> data = Settings::defaults()->data("profiles");
  std::optional<nlohmann::json> parsed = data ? values::parseJson(data->bytes) : std::nullopt;
  std::optional<AppProfiles> profiles = parsed ? profilesFromJson(*parsed) : std::nullopt;
  return profiles.value_or(AppProfiles());
}

GAREUM_KEY_PATH Settings::Cached<Settings::Bindings>& bindingsCache() {
  static Settings::Cached<Settings::Bindings> cache;
  return cache;
}

Settings::Cached<AppProfiles>& profilesCache() {
  static Settings::Cached<AppProfiles> cache;
  return cache;
}

}  // namespace

std::set<std::uint16_t> Settings::extraTaps() {
  static Cached<std::set<std::uint16_t>> cache;
  return cache.get(storedTaps);
}

void Settings::setExtraTaps(const std::set<std::uint16_t>& value) {
  PropertyArray array;
  for (std::uint16_t code : value)  // a set walks in ascending order
    array.emplace_back(std::int64_t{code});
  defaults()->set("extraTaps", PropertyValue(std::move(array)));
}

GAREUM_SETTINGS_DEFINE_MODIFY(std::set<std::uint16_t>, extraTaps, ExtraTaps)

Settings::Bindings Settings::bindings() {
  return bindingsCache().get(storedBindings);
}

void Settings::setBindings(const Bindings& value) {
  TextMap map;
  for (const auto& [command, binding] : value)
    map.emplace(command.rawValue(), binding ? binding->stored() : "");
  storeTextMap("bindings", map);
}

GAREUM_SETTINGS_DEFINE_MODIFY(Settings::Bindings, bindings, Bindings)

GAREUM_KEY_PATH std::optional<KeyBinding> Settings::binding(Command command) {
  std::optional<std::optional<KeyBinding>> overridden;
  bindingsCache().with(storedBindings, [&](const Bindings& overrides) {
    if (auto found = overrides.find(command); found != overrides.end())
      overridden = found->second;
  });
  return overridden ? *overridden : command.defaultBinding();
}

AppProfiles Settings::profiles() {
  return profilesCache().get(storedProfiles);
}

void Settings::setProfiles(const AppProfiles& value) {
  defaults()->set("profiles", PropertyValue(platform::Data{values::compactJson(profilesJson(value))}));
}

GAREUM_SETTINGS_DEFINE_MODIFY(AppProfiles, profiles, Profiles)

#undef GAREUM_SETTINGS_DEFINE_MODIFY

std::optional<AppProfile> Settings::profile(std::string_view bundle) {
  std::optional<AppProfile> own;
  profilesCache().with(storedProfiles, [&](const AppProfiles& user) {
    if (auto found = user.find(bundle); found != user.end())
      own = found->second;
  });
  if (own)
    return own;
  if (!builtInProfiles())
    return std::nullopt;
  const AppProfiles& builtIn = AppProfile::builtIn();
  if (auto found = builtIn.find(bundle); found != builtIn.end())
    return found->second;
  return std::nullopt;
}

void Settings::setTabCompletion(bool enabled, std::string_view bundle) {
  if (bundle.empty())
    return;
  TextList apps = tabCompletionApps();
  apps.erase(std::remove(apps.begin(), apps.end(), bundle), apps.end());
  if (enabled)
    apps.emplace_back(bundle);
  setTabCompletionApps(apps);
  TextMap halted = tabCompletionHalted();
  if (auto found = halted.find(bundle); found != halted.end())
    halted.erase(found);
  setTabCompletionHalted(halted);
}

}  // namespace gareum::app
