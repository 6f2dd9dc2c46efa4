// The preferences file as the settings read it: whatever its bytes, the domain read from the file is
// its dictionary or, when the file is unusable, none, and every typed getter of the settings reads
// what it holds, values of every property-list kind included (dates, data, reals, nested lists).
#include <memory>
#include <optional>
#include <string>

#include "every_setting.h"
#include "fuzz.h"
#include "platform/defaults.h"
#include "platform/defaults_fake.h"
#include "platform/property_list_file.h"
#include "property_values.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view bytes = fuzz::text_of(data, size);
  fuzz::plant(fuzz::scratchHome() / "Library/Preferences" / (std::string(GAREUM_BUNDLE_ID) + ".plist"),
              bytes);

  std::optional<platform::PropertyValue> value = platform::parsePropertyList(bytes);
  const auto* dictionary = value ? value->get<platform::PropertyDictionary>() : nullptr;
  // The file as the defaults load it; the watcher that follows it is left out of the run.
  std::optional<platform::PropertyDictionary> domain = platform::persistentDomain(GAREUM_BUNDLE_ID);
  fuzz::require(
      domain.has_value() == (dictionary != nullptr) && (!domain || fuzz::equivalent(*domain, *dictionary)),
      "the domain is the file's dictionary, or none");
  auto store = std::make_shared<platform::FakeDefaults>();
  for (const auto& [key, stored] : domain.value_or(platform::PropertyDictionary{}))
    store->externalSet(key, stored);
  app::Settings::replaceDefaults(store);
  fuzz::readEverySetting();
  return 0;
}
