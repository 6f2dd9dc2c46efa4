// The application data folder: "Gareum" in the user's Application Support folder.
#pragma once

#include <filesystem>

#include "platform/process_info.h"

namespace gareum::app {

inline std::filesystem::path applicationDataFolder() {
  return std::filesystem::path(platform::processInfo().homeFolder()) / "Library/Application Support/Gareum";
}

}  // namespace gareum::app
