// The store every setting lives in: the application's own defaults domain, or one put in its place.
#pragma once

#include <memory>

#include "platform/defaults.h"

namespace gareum::app::Settings {

// The store: the application's own defaults domain, made on first use.
std::shared_ptr<platform::Defaults> defaults();
// Puts `store` in its place (nullptr: the application's own domain again, made on next use) and returns
// the one it replaces.
std::shared_ptr<platform::Defaults> replaceDefaults(std::shared_ptr<platform::Defaults> store);

}  // namespace gareum::app::Settings
