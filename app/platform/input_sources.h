// Text input sources: the installed keyboard layouts and input modes, which are enabled and which is
// selected, registration of an input-method bundle, the selected-source-changed notice, and the
// system preferences around switching (the Roman switch state and the symbolic hot keys).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/property_list.h"

namespace gareum::platform {

// Source types, with the platform's names.
namespace source_type {
inline constexpr std::string_view keyboardLayout = "TISTypeKeyboardLayout";
inline constexpr std::string_view keyboardInputMode = "TISTypeKeyboardInputMode";
inline constexpr std::string_view keyboardInputMethod = "TISTypeKeyboardInputMethodModeEnabled";
}  // namespace source_type

// Status codes of the source operations, with the platform's values.
namespace source_status {
inline constexpr std::int32_t ok = 0;
inline constexpr std::int32_t parameterError = -50;  // no such source, or not possible for it
}  // namespace source_status

// One input source as the system reports it.
struct InputSource {
  std::string id;        // the input-source identifier
  std::string bundleID;  // the bundle that provides it; empty for the system's own layouts
  std::string type;      // a source_type
  std::string localizedName;
  bool enabled = false;
  bool selectCapable = false;
  bool selected = false;  // the current keyboard input source
  bool operator==(const InputSource&) const = default;
};

// The system's record of input sources. The selection is one select-capable, enabled keyboard source
// (a layout or an input mode); the current keyboard layout is the layout last selected. Every change of
// the selection posts notice::selectedKeyboardInputSourceChanged on the distributed centre.
class InputSources {
 public:
  virtual ~InputSources() = default;

  // Every enabled source, or every installed one with `includeAllInstalled`, in registration order.
  virtual std::vector<InputSource> list(bool includeAllInstalled) = 0;
  // The selected keyboard input source; none when there is none.
  virtual std::optional<InputSource> currentKeyboardSource() = 0;
  // The keyboard layout in force (the one last selected); none when there is none.
  virtual std::optional<InputSource> currentKeyboardLayout() = 0;

  // Installs the sources an input-method bundle declares: its input modes (ComponentInputModeDict,
  // tsInputModeListKey) as select-capable input-mode sources, not enabled. A bundle registered again
  // keeps its sources' states. parameterError when the bundle has no readable Info.plist or no
  // CFBundleIdentifier.
  virtual std::int32_t registerBundle(const std::filesystem::path& bundle) = 0;
  virtual std::int32_t enable(std::string_view id) = 0;
  // Disabling the selected source selects the first enabled keyboard layout.
  virtual std::int32_t disable(std::string_view id) = 0;
  // Only an enabled, select-capable source can be selected.
  virtual std::int32_t select(std::string_view id) = 0;

  // "TISRomanSwitchState" of the global preferences (whether Caps Lock switches to and from ABC); none
  // when unset.
  virtual std::optional<PropertyValue> romanSwitchState() = 0;
  // "AppleSymbolicHotKeys" of the domain "com.apple.symbolichotkeys"; none when unset.
  virtual std::optional<PropertyValue> symbolicHotKeys() = 0;
};

InputSources& inputSources();
// Installs `sources`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
InputSources* installInputSources(InputSources* sources);

// The record itself, kept in memory: what the machine's sources and the fake share.
class InputSourceTable {
 public:
  // The system's own layouts ABC (enabled and selected) and US (installed).
  InputSourceTable();

  std::vector<InputSource> list(bool includeAllInstalled) const;
  std::optional<InputSource> currentKeyboardSource() const;
  std::optional<InputSource> currentKeyboardLayout() const;
  std::int32_t registerInfo(const std::optional<PropertyDictionary>& info);
  std::int32_t enable(std::string_view id);
  // `selectionChanged` is set when the call changed the selection.
  std::int32_t disable(std::string_view id, bool& selectionChanged);
  std::int32_t select(std::string_view id, bool& selectionChanged);
  // Adds `source` as it is, or replaces the installed source with its id.
  void put(InputSource source);

  // The table as a property list and back (none for a value that is not one).
  PropertyValue stored() const;
  static std::optional<InputSourceTable> fromStored(const PropertyValue& value);

 private:
  InputSource* find(std::string_view id);

  std::vector<InputSource> sources_;
  std::string layout_;  // the current keyboard layout's id
};

}  // namespace gareum::platform
