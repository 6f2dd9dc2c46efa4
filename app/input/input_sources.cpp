// Queries over the system's input sources, application names, the system check and opening System
// Settings.
#include "input/input_sources.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "framework/address.h"
#include "input/mode_id.h"
#include "platform/workspace.h"

namespace gareum::app {

namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// Answers questions about the system's input sources and applications by asking the platform
// afresh on each call, without a cache, so a result holds only for the moment it was taken. Source
// lookups start from the full installed list and erase what the filter rejects. The system check
// reads loosely typed preference values through helpers that turn a missing key or a wrong type
// into "no" instead of an error, then adds which modes are enabled.
std::vector<InputSources::Source> list(const std::function<bool(const InputSources::Source&)>& filter) {
  std::vector<InputSources::Source> sources = platform::inputSources().list(true);
  std::erase_if(sources, [&](const InputSources::Source& source) { return !filter(source); });
  return sources;
}

// False for a null pointer and for a value of another type, so callers can pass the result of a
// failed lookup straight in.
bool isInteger(const PropertyValue* value, std::int64_t expected) {
  const std::int64_t* number = value ? value->get<std::int64_t>() : nullptr;
  return number && *number == expected;
}

// The pointer leads into the dictionary itself and is valid only while that dictionary lives
// unchanged.
const PropertyValue* member(const PropertyDictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &found->second;
}

// Whether a symbolic hot key entry is enabled and set to Shift+Space.
bool isShiftSpace(const PropertyValue* entry) {
  const auto* hotKey = entry ? entry->get<PropertyDictionary>() : nullptr;
  if (!hotKey)
    return false;
  const PropertyValue* enabled = member(*hotKey, "enabled");
  // The flag may be stored as a Boolean or as the integer 1; both count as on, and a missing flag
  // counts as off.
  bool on = enabled && enabled->is<bool>() ? *enabled->get<bool>() : isInteger(enabled, 1);
  if (!on)
    return false;
  const PropertyValue* value = member(*hotKey, "value");
  const auto* details = value ? value->get<PropertyDictionary>() : nullptr;
  const PropertyValue* parameters = details ? member(*details, "parameters") : nullptr;
  const auto* numbers = parameters ? parameters->get<PropertyArray>() : nullptr;
  // The size and types are checked before indexing. The first number may have any value.
  if (!numbers || numbers->size() != 3 ||
      !std::all_of(numbers->begin(), numbers->end(),
                   [](const PropertyValue& number) { return number.is<std::int64_t>(); }))
    return false;
  // 49 is the key code of the space bar and 0x20000 the Shift flag. The comparison is exact, so
  // Shift together with Control, 0x60000, does not match.
  return isInteger(&(*numbers)[1], 49) && isInteger(&(*numbers)[2], 0x20000);
}

}  // namespace

std::vector<InputSources::Source> InputSources::all() {
  return list([](const Source& source) { return source.bundleID == ModeID::base; });
}

std::vector<InputSources::Source> InputSources::sources(std::string_view id) {
  return list([id](const Source& source) { return source.id == id; });
}

// Maps the platform's property names to the fields of the record, which was filled when the source
// was listed; the system is not asked again.
bool InputSources::flag(const Source& source, std::string_view property) {
  if (property == isEnabledProperty)
    return source.enabled;
  if (property == isSelectCapableProperty)
    return source.selectCapable;
  if (property == isSelectedProperty)
    return source.selected;
  return false;
}

std::string InputSources::id(const Source& source) {
  return source.id;
}

SourceLockRule::Source InputSources::describe(const Source& source) {
  return {source.id, source.enabled, source.selectCapable};
}

bool InputSources::isEnabled(std::string_view id) {
  std::vector<Source> found = sources(id);
  // One source must have both properties. An unknown identifier gives an empty list and so false.
  return std::any_of(found.begin(), found.end(),
                     [](const Source& source) { return source.enabled && source.selectCapable; });
}

bool InputSources::isCurrent() {
  std::optional<Source> current = platform::inputSources().currentKeyboardSource();
  // Compares by prefix because a mode's identifier extends the base one, whereas all() matches the
  // bundle identifier exactly. No current source gives false.
  return current && current->id.starts_with(ModeID::base);
}

std::string InputSources::appName(std::string_view bundleID) {
  auto& workspace = platform::workspace();
  std::vector<platform::RunningApplication> running = workspace.runningApplications(bundleID);
  // Only the first running instance is asked; if it has no localized name, the search goes on with
  // the installed location.
  if (!running.empty() && running.front().localizedName)
    return *running.front().localizedName;
  std::optional<std::filesystem::path> location = workspace.urlForApplication(bundleID);
  if (!location)
    return std::string(bundleID);
  std::filesystem::path folder = *location;
  // A path ending in a slash has an empty last component, so the parent is taken:
  // "/Applications/Foo.app/" becomes "/Applications/Foo.app", and the name comes out as "Foo".
  if (!folder.has_filename())
    folder = folder.parent_path();
  std::string name = folder.filename().string();
  for (std::size_t found; (found = name.find(".app")) != std::string::npos;)
    name.erase(found, 4);
  return name;
}

SystemCheck SystemCheck::current() {
  SystemCheck check;
  auto& sources = platform::inputSources();
  std::optional<PropertyValue> hotKeys = sources.symbolicHotKeys();
  const auto* table = hotKeys ? hotKeys->get<PropertyDictionary>() : nullptr;
  if (table) {
    // Either of the two shortcuts being Shift+Space is enough, and an entry absent from the table
    // counts as not taken.
    for (std::string_view key : {"60", "61"}) {
      if (isShiftSpace(member(*table, key)))
        check.shiftSpaceTaken = true;
    }
  }
  std::optional<PropertyValue> roman = sources.romanSwitchState();
  check.capsLockSwitchesABC = isInteger(roman ? &*roman : nullptr, 1);
  // The modes are collected in the order of ModeID::all, so two checks of the same system state
  // compare equal.
  for (InputMode mode : ModeID::all) {
    if (InputSources::isEnabled(ModeID::id(mode)))
      check.enabledModes.push_back(mode);
  }
  return check;
}

void SystemSettings::open(std::string_view anchor) {
  std::string url = "x-apple.systempreferences:" + std::string(anchor);
  // An anchor that does not form a valid address is dropped silently; the caller gets no result
  // either way.
  if (!isAddress(url))
    return;
  platform::workspace().openURL(url);
}

}  // namespace gareum::app
