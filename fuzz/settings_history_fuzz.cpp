// The settings history file: every entry read is an object.
#include "fuzz.h"
#include "settings/settings_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const nlohmann::json& entry : gareum::app::SettingsHistory::entries(gareum::fuzz::text_of(data, size)))
    gareum::fuzz::require(entry.is_object(), "a history entry is an object");
  return 0;
}
