// The program's own input sources as the system lists them, an application's display name, the
// system settings that conflict with the switching keys, and the System Settings panes to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_records.h"
#include "input/source_lock_rule.h"
#include "platform/input_sources.h"

namespace gareum::app {

class InputSources {
 public:
  using Source = platform::InputSource;

  // Boolean properties of a source, with the platform's names.
  static constexpr std::string_view isEnabledProperty = "TISPropertyInputSourceIsEnabled";
  static constexpr std::string_view isSelectCapableProperty = "TISPropertyInputSourceIsSelectCapable";
  static constexpr std::string_view isSelectedProperty = "TISPropertyInputSourceIsSelected";

  // Every installed source of this program's bundle, enabled or not.
  static std::vector<Source> all();
  // Every installed source with this input-source identifier.
  static std::vector<Source> sources(std::string_view id);
  // The named Boolean property; false for a property the source does not have.
  static bool flag(const Source& source, std::string_view property);
  static std::string id(const Source& source);
  static SourceLockRule::Source describe(const Source& source);
  // Whether a source with this identifier is both enabled and select-capable.
  static bool isEnabled(std::string_view id);
  // Whether the selected keyboard source is one of this program's modes.
  static bool isCurrent();
  // The display name of an application: its running name, else its installed name without ".app",
  // else the bundle identifier itself.
  static std::string appName(std::string_view bundleID);
};

// The system settings that conflict with the switching keys, and which of the modes are enabled.
struct SystemCheck {
  bool shiftSpaceTaken = false;      // a system shortcut for switching input sources is Shift+Space
  bool capsLockSwitchesABC = false;  // Caps Lock switches to and from the ABC layout
  std::vector<InputMode> enabledModes;

  bool operator==(const SystemCheck&) const = default;

  static SystemCheck current();
};

class SystemSettings {
 public:
  static constexpr std::string_view keyboard = "com.apple.Keyboard-Settings.extension";
  static constexpr std::string_view inputMonitoring = "com.apple.preference.security?Privacy_ListenEvent";
  static constexpr std::string_view accessibility = "com.apple.preference.security?Privacy_Accessibility";

  // Opens the System Settings pane of `anchor`.
  static void open(std::string_view anchor);
};

}  // namespace gareum::app
