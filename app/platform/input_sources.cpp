// The input-source record: registration, enabling and selection.
#include "platform/input_sources.h"

#include <algorithm>

namespace gareum::platform {
namespace {

InputSource systemLayout(std::string id, std::string name, bool enabled) {
  return InputSource{
      std::move(id), "", std::string(source_type::keyboardLayout), std::move(name), enabled, true, enabled};
}

const PropertyDictionary* dictionaryAt(const PropertyDictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : found->second.get<PropertyDictionary>();
}

std::string stringAt(const PropertyDictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  const std::string* text = found == dictionary.end() ? nullptr : found->second.get<std::string>();
  return text ? *text : std::string();
}

bool boolAt(const PropertyDictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  const bool* flag = found == dictionary.end() ? nullptr : found->second.get<bool>();
  return flag && *flag;
}

}  // namespace

InputSourceTable::InputSourceTable()
    : sources_{systemLayout("com.apple.keylayout.ABC", "ABC", true),
               systemLayout("com.apple.keylayout.US", "U.S.", false)},
      layout_("com.apple.keylayout.ABC") {}

std::vector<InputSource> InputSourceTable::list(bool includeAllInstalled) const {
  std::vector<InputSource> listed;
  for (const InputSource& source : sources_)
    if (includeAllInstalled || source.enabled)
      listed.push_back(source);
  return listed;
}

std::optional<InputSource> InputSourceTable::currentKeyboardSource() const {
  for (const InputSource& source : sources_)
    if (source.selected)
      return source;
  return std::nullopt;
}

std::optional<InputSource> InputSourceTable::currentKeyboardLayout() const {
  for (const InputSource& source : sources_)
    if (source.id == layout_)
      return source;
  return std::nullopt;
}

InputSource* InputSourceTable::find(std::string_view id) {
  for (InputSource& source : sources_)
    if (source.id == id)
      return &source;
  return nullptr;
}

std::int32_t InputSourceTable::registerInfo(const std::optional<PropertyDictionary>& info) {
  if (!info)
    return source_status::parameterError;
  std::string bundle = stringAt(*info, "CFBundleIdentifier");
  if (bundle.empty())
    return source_status::parameterError;
  std::string name = stringAt(*info, "CFBundleName");
  std::vector<std::string> modes;
  if (const PropertyDictionary* component = dictionaryAt(*info, "ComponentInputModeDict"))
    if (const PropertyDictionary* list = dictionaryAt(*component, "tsInputModeListKey"))
      for (const auto& [mode, details] : *list)
        modes.push_back(mode);
  // The visible order, when declared, is the order of registration.
  if (const PropertyDictionary* component = dictionaryAt(*info, "ComponentInputModeDict"))
    if (auto found = component->find("tsVisibleInputModeOrderedArrayKey"); found != component->end())
      if (const PropertyArray* order = found->second.get<PropertyArray>()) {
        std::vector<std::string> ordered;
        for (const PropertyValue& value : *order)
          if (const std::string* mode = value.get<std::string>();
              mode && std::count(modes.begin(), modes.end(), *mode) != 0 &&
              std::count(ordered.begin(), ordered.end(), *mode) == 0)
            ordered.push_back(*mode);
        for (const std::string& mode : modes)
          if (std::count(ordered.begin(), ordered.end(), mode) == 0)
            ordered.push_back(mode);
        modes = ordered;
      }
  std::string method = stringAt(*info, "TISInputSourceID");
  if (!method.empty() && std::count(modes.begin(), modes.end(), method) == 0 && find(method) == nullptr)
    sources_.push_back(
        {method, bundle, std::string(source_type::keyboardInputMethod), name, false, false, false});
  for (const std::string& mode : modes)
    if (find(mode) == nullptr)
      sources_.push_back(
          {mode, bundle, std::string(source_type::keyboardInputMode), name, false, true, false});
  return source_status::ok;
}

std::int32_t InputSourceTable::enable(std::string_view id) {
  InputSource* source = find(id);
  if (source == nullptr)
    return source_status::parameterError;
  source->enabled = true;
  return source_status::ok;
}

std::int32_t InputSourceTable::disable(std::string_view id, bool& selectionChanged) {
  selectionChanged = false;
  InputSource* source = find(id);
  if (source == nullptr)
    return source_status::parameterError;
  source->enabled = false;
  if (source->selected) {
    source->selected = false;
    selectionChanged = true;
    for (InputSource& other : sources_)
      if (other.enabled && other.selectCapable && other.type == source_type::keyboardLayout) {
        other.selected = true;
        layout_ = other.id;
        break;
      }
  }
  return source_status::ok;
}

std::int32_t InputSourceTable::select(std::string_view id, bool& selectionChanged) {
  selectionChanged = false;
  InputSource* source = find(id);
  if (source == nullptr || !source->enabled || !source->selectCapable)
    return source_status::parameterError;
  if (source->selected)
    return source_status::ok;
  for (InputSource& other : sources_)
    other.selected = false;
  source->selected = true;
  if (source->type == source_type::keyboardLayout)
    layout_ = source->id;
  selectionChanged = true;
  return source_status::ok;
}

void InputSourceTable::put(InputSource source) {
  if (source.selected) {
    for (InputSource& other : sources_)
      other.selected = false;
    if (source.type == source_type::keyboardLayout)
      layout_ = source.id;
  }
  if (InputSource* existing = find(source.id))
    *existing = std::move(source);
  else
    sources_.push_back(std::move(source));
}

PropertyValue InputSourceTable::stored() const {
  PropertyArray entries;
  for (const InputSource& source : sources_)
    entries.push_back(PropertyDictionary{{"InputSourceID", source.id},
                                         {"BundleID", source.bundleID},
                                         {"Type", source.type},
                                         {"Name", source.localizedName},
                                         {"Enabled", source.enabled},
                                         {"SelectCapable", source.selectCapable},
                                         {"Selected", source.selected}});
  return PropertyDictionary{{"Sources", entries}, {"KeyboardLayout", layout_}};
}

std::optional<InputSourceTable> InputSourceTable::fromStored(const PropertyValue& value) {
  const PropertyDictionary* dictionary = value.get<PropertyDictionary>();
  if (dictionary == nullptr)
    return std::nullopt;
  auto found = dictionary->find("Sources");
  const PropertyArray* entries = found == dictionary->end() ? nullptr : found->second.get<PropertyArray>();
  if (entries == nullptr)
    return std::nullopt;
  InputSourceTable table;
  table.sources_.clear();
  for (const PropertyValue& entry : *entries) {
    const PropertyDictionary* fields = entry.get<PropertyDictionary>();
    if (fields == nullptr || stringAt(*fields, "InputSourceID").empty())
      continue;
    table.sources_.push_back({stringAt(*fields, "InputSourceID"), stringAt(*fields, "BundleID"),
                              stringAt(*fields, "Type"), stringAt(*fields, "Name"),
                              boolAt(*fields, "Enabled"), boolAt(*fields, "SelectCapable"),
                              boolAt(*fields, "Selected")});
  }
  table.layout_ = stringAt(*dictionary, "KeyboardLayout");
  return table;
}

}  // namespace gareum::platform
