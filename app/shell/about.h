// What the application says about itself: its identity record, project links, icon and the about
// window with its off-screen picture; and the switch that keeps update offers out of the interface.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "framework/identity.h"
#include "ui/controls.h"

namespace gareum::app {

class About {
 public:
  About() = delete;

  // Built from the main bundle on first use and kept for the life of the process.
  static const OlgaeIdentity& identity();
  // "Gareum.icns" among the bundle's resources, else the application's own icon; read on each use.
  static std::optional<ui::Image> icon();

  // Opens the shared about window, or brings the open one to the front.
  static void showWindow();
  // Draws the about window into a PNG file at `file`, creating its folder and replacing a file there;
  // false when nothing could be drawn or written.
  static bool render(const std::filesystem::path& file);
};

class Updates {
 public:
  Updates() = delete;

  // Off: no update offer anywhere, nothing downloaded.
  static constexpr bool publicReleases = false;
  // The bundle's short version string, else "0".
  static std::string current();
};

}  // namespace gareum::app
