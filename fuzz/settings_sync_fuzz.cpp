// Portable settings taken over by sync, over an in-memory store: the values taken are stored as they
// arrived, except those refused for their kind. The input is up to three texts separated by NUL bytes:
// the settings here, the ones arriving from another device, and the snapshot sent into the sync run;
// without a NUL it is what arrives, over no settings of their own.
#include <optional>
#include <string>
#include <vector>

#include "every_setting.h"
#include "fuzz.h"
#include "settings/portable_settings.h"
#include "settings/setting_values.h"
#include "settings/settings.h"

namespace {

using namespace gareum;
namespace Settings = app::Settings;
using gareum::fuzz::require;

bool retiredStyle(std::string_view incoming) {
  std::optional<nlohmann::json> arrived = app::values::parseJson(incoming);
  if (!arrived || !arrived->is_object())
    return false;
  auto kind = arrived->find("switchKind");
  return kind != arrived->end() && (*kind == "hybrid" || *kind == "cycle");
}

// The values taken over are stored as they arrived, except those refused for their kind.
void checkSync(std::string_view local, std::string_view incoming, std::optional<std::string_view> snapshot) {
  gareum::fuzz::freshSettingsStore();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  std::size_t first = input.find('\0');
  if (first == std::string_view::npos) {
    checkSync("{}", input, std::nullopt);
    return 0;
  }
  std::string_view rest = input.substr(first + 1);
  std::size_t second = rest.find('\0');
  std::optional<std::string_view> snapshot;
  if (second != std::string_view::npos)
    snapshot = rest.substr(second + 1);
  checkSync(input.substr(0, first), rest.substr(0, second), snapshot);
  return 0;
}
