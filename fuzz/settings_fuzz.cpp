// The settings store's readers: portable settings imported and taken over by sync (over an in-memory
// store), the settings history, application profiles and stored command shortcuts.
//
// The input is up to three texts separated by NUL bytes: the settings here, the ones arriving from
// another device, and the snapshot sent into the sync run. Every reader also reads the whole input.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "every_setting.h"
#include "fuzz.h"
#include "platform/defaults_fake.h"
#include "settings/setting_values.h"
#include "settings/settings.h"
#include "settings/settings_history.h"

namespace {

using namespace gareum;
using app::Settings;
using gareum::fuzz::require;

// A fresh in-memory store in place of the user's defaults.
void freshStore() {
  Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
}

// What an import stores exports as a text that imports and exports the same.
void checkImport(std::string_view text) {
  freshStore();
  Settings::imported(text);
  gareum::fuzz::readEverySetting();
  std::string exported = Settings::exported();
  std::optional<nlohmann::json> members = app::values::parseJson(exported);
  require(members && members->is_object(), "an export is a JSON object");

  freshStore();
  require(Settings::imported(exported) == static_cast<int>(members->size()), "an export imports whole");
  require(Settings::exported() == exported, "an export imports and exports the same");
}

bool retiredStyle(std::string_view incoming) {
  std::optional<nlohmann::json> arrived = app::values::parseJson(incoming);
  if (!arrived || !arrived->is_object())
    return false;
  auto kind = arrived->find("switchKind");
  return kind != arrived->end() && (*kind == "hybrid" || *kind == "cycle");
}

// The values taken over are stored as they arrived, except those refused for their kind.
void checkSync(std::string_view local, std::string_view incoming, std::optional<std::string_view> snapshot) {
  freshStore();
  Settings::imported(local);
  std::string sent = snapshot ? std::string(*snapshot) : Settings::exported();
  std::vector<Settings::Change> changes = Settings::syncedChanges(incoming, sent);
  int dropped = Settings::applySynced(incoming, changes);
  gareum::fuzz::readEverySetting();
  if (retiredStyle(incoming))
    return;  // the switch-style upgrade rewrites what arrived
  int missed = 0;
  for (const Settings::Change& change : changes)
    if (Settings::fingerprint(Settings::storedValue(change.key)) != change.to)
      ++missed;
  require(missed == dropped, "every change not refused is stored as it arrived");
}

void checkProfiles(std::string_view text) {
  std::optional<nlohmann::json> value = app::values::parseJson(text);
  if (!value)
    return;
  if (std::optional<app::AppProfile> profile = app::AppProfile::fromJson(*value)) {
    require(app::AppProfile::fromJson(profile->toJson()) == profile, "a profile reads back");
    profile->inputMode();
  }
  if (std::optional<app::AppProfiles> profiles = app::profilesFromJson(*value))
    require(app::profilesFromJson(app::profilesJson(*profiles)) == profiles, "profiles read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);

  if (std::optional<app::KeyBinding> binding = app::KeyBinding::fromStored(input))
    require(app::KeyBinding::fromStored(binding->stored()) == binding, "a shortcut reads back");

  for (const nlohmann::json& entry : app::SettingsHistory::entries(input))
    require(entry.is_object(), "a history entry is an object");

  checkProfiles(input);

  std::size_t first = input.find('\0');
  if (first == std::string_view::npos) {
    checkImport(input);
    checkSync("{}", input, std::nullopt);
    return 0;
  }
  std::string_view local = input.substr(0, first);
  std::string_view rest = input.substr(first + 1);
  std::size_t second = rest.find('\0');
  std::optional<std::string_view> snapshot;
  if (second != std::string_view::npos)
    snapshot = rest.substr(second + 1);
  checkImport(local);
  checkSync(local, rest.substr(0, second), snapshot);
  return 0;
}
