// Application profiles as stored: a profile and a set of them read back as they were written.
#include <optional>

#include "fuzz.h"
#include "settings/app_profile.h"
#include "settings/setting_values.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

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
  checkProfiles(gareum::fuzz::text_of(data, size));
  return 0;
}
