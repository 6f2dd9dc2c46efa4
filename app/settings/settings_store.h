// The store every setting lives in: the application's own defaults domain, or one put in its place.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/defaults.h"

namespace gareum::app::Settings {

// The store: the application's own defaults domain, made on first use.
std::shared_ptr<platform::Defaults> defaults();
// The store's generation (platform::Defaults::generation), without taking a share of the store.
std::uint64_t storeGeneration();
// Puts `store` in its place (nullptr: the application's own domain again, made on next use) and returns
// the one it replaces.
std::shared_ptr<platform::Defaults> replaceDefaults(std::shared_ptr<platform::Defaults> store);

}  // namespace gareum::app::Settings
