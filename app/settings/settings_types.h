// The value types of the settings that hold collections, for readers that keep such values without
// reading the settings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "keys/key_binding.h"

namespace gareum::app::Settings {

using TextList = std::vector<std::string>;
using TextMap = std::map<std::string, std::string, std::less<>>;
using Bindings = std::map<Command, std::optional<KeyBinding>>;

}  // namespace gareum::app::Settings
