// The settings window over the shell: its model's and its pages' neighbours made of Shell's members, and
// the windows the shell opens through it.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "settings_window/settings_neighbours.h"
#include "shell/shell_parts.h"

namespace gareum::app {

class ShellSettings {
 public:
  ShellSettings() = delete;

  // Every later show and render of the settings window gets a new model over the shell's members, with
  // `window` for its alerts, file panels and reload; `window` outlives the window's use. Call again
  // after Shell::reset().
  static void configure(SettingsWindowServices& window);
  // The serving process's window hooks: the first-run setup and the reload of a shown settings window.
  // Unless configured otherwise, the window's questions are its sheets, answered on it; a reload asked
  // for while one is shown waits for the answer.
  static std::shared_ptr<ShellWindows> windows();

  // What the settings window does after it writes a setting, done for settings another process wrote:
  // the changed values go into the engine, the key-handling core, the switching style and the event
  // taps, then a settings window on screen is shown again with them (a first-run guide stays). Keys
  // with nothing to follow (settings read at each use) are passed over.
  static void applyOutside(const std::set<std::string, std::less<>>& keys);
  // Whether the window shows the first-run guide now.
  static bool guideShown();
};

}  // namespace gareum::app
