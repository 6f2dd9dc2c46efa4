// Portable settings imported over an in-memory store: every setting reads what was stored, whatever its
// kind, and an export imports whole and exports the same.
#include <optional>
#include <string>

#include "every_setting.h"
#include "fuzz.h"
#include "settings/portable_settings.h"
#include "settings/setting_values.h"
#include "settings/settings.h"

namespace {

using namespace gareum;
namespace Settings = app::Settings;
using gareum::fuzz::require;

// What an import stores exports as a text that imports and exports the same.
void checkImport(std::string_view text) {
  gareum::fuzz::freshSettingsStore();
  Settings::imported(text);
  gareum::fuzz::readEverySetting();
  std::string exported = Settings::exported();
  std::optional<nlohmann::json> members = app::values::parseJson(exported);
  require(members && members->is_object(), "an export is a JSON object");

  gareum::fuzz::freshSettingsStore();
  require(Settings::imported(exported) == static_cast<int>(members->size()), "an export imports whole");
  require(Settings::exported() == exported, "an export imports and exports the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkImport(gareum::fuzz::text_of(data, size));
  return 0;
}
