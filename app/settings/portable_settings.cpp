// The portable settings: export, import, fingerprints, and the values taken over from other devices.
#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "settings/portable_settings.h"
#include "settings/setting_values.h"
#include "settings/settings.h"

namespace gareum::app {

namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

// What a portable key holds, as its setter writes it.
enum class Kind { boolean, text, integer, textList, textMap, keyCodes };

// Pairs a stored key with the JSON type that applySynced() demands of an incoming value. The other
// functions use the key alone.
struct PortableKey {
  std::string_view key;
  Kind kind;
};

// The row order is the order of portable() and of the changes that syncedChanges() returns. The
// profiles stay outside the table because they are stored as data holding JSON text and need their
// own conversion. The size has to change along with the rows: with a row too few, the array would
// end in an entry with an empty key.
constexpr std::array<PortableKey, 46> kPortable = {{
    {"mode", Kind::text},
    {"sensitivity", Kind::text},
    {"switchKind", Kind::text},
    {"shiftSpace", Kind::boolean},
    {"capsLock", Kind::boolean},
    {"rightCommand", Kind::boolean},
    {"pauseKey", Kind::boolean},
    {"semicolon", Kind::boolean},
    {"candidateAlways", Kind::boolean},
    {"candidateWindow", Kind::text},
    {"excludedApps", Kind::textList},
    {"keyboard", Kind::text},
    {"deleteSyllable", Kind::boolean},
    {"msClusters", Kind::boolean},
    {"perAppMode", Kind::boolean},
    {"appModes", Kind::textMap},
    {"builtInProfiles", Kind::boolean},
    {"escVi", Kind::text},
    {"viApps", Kind::textList},
    {"modeNotice", Kind::boolean},
    {"candidateSize", Kind::text},
    {"candidateTheme", Kind::text},
    {"extraTaps", Kind::keyCodes},
    {"bindings", Kind::textMap},
    {"optionKey", Kind::text},
    {"wonSign", Kind::boolean},
    {"lockSource", Kind::boolean},
    {"autoLock", Kind::boolean},
    {"hanjaExtended", Kind::boolean},
    {"updateCheck", Kind::boolean},
    {"caretContext", Kind::boolean},
    {"inlineComposition", Kind::text},
    {"autoSpacing", Kind::boolean},
    {"autocorrect", Kind::boolean},
    {"autocorrectLoanwords", Kind::boolean},
    {"autocorrectOptional", Kind::boolean},
    {"autocorrectEnglish", Kind::boolean},
    {"usageFix", Kind::boolean},
    {"textReplacement", Kind::boolean},
    {"correctionPreview", Kind::boolean},
    {"lookback", Kind::boolean},
    {"dictionaryURL", Kind::text},
    {"dictionaryDaily", Kind::boolean},
    {"keepAwakeInterval", Kind::integer},
    {"keepAwakeInput", Kind::boolean},
    {"keepAwakeStopOnKey", Kind::boolean},
}};

constexpr std::string_view kProfiles = "profiles";

// The test is one of the type queries of nlohmann::json, passed as a member pointer. Iterating a
// JSON object visits its member values, so the same helper serves lists and maps. An empty
// container passes.
bool allOf(const nlohmann::json& container, bool (nlohmann::json::*test)() const) {
  return std::all_of(container.begin(), container.end(),
                     [test](const nlohmann::json& element) { return (element.*test)(); });
}

// Checks the JSON type only, not the content: any text passes for "mode", even one that names no
// mode. Null fails for every kind.
bool ofKind(const nlohmann::json& value, Kind kind) {
  switch (kind) {
    case Kind::boolean:
      return value.is_boolean();
    case Kind::text:
      return value.is_string();
    case Kind::integer:
      // Also true for the unsigned numbers the parser produces, but not for reals: 5 passes and
      // 5.0 does not.
      return value.is_number_integer();
    case Kind::textList:
      return value.is_array() && allOf(value, &nlohmann::json::is_string);
    case Kind::textMap:
      return value.is_object() && allOf(value, &nlohmann::json::is_string);
    case Kind::keyCodes:
      // A code must fit in 16 bits: 65535 passes, 65536 and -1 do not. An unsigned number too
      // large for std::int64_t turns negative in the conversion and fails the first comparison.
      return value.is_array() && std::all_of(value.begin(), value.end(), [](const nlohmann::json& code) {
               return code.is_number_integer() && code.get<std::int64_t>() >= 0 &&
                      code.get<std::int64_t>() <= 0xFFFF;
             });
  }
  return false;
}

// A text read as a JSON object; none when it does not parse or is something else.
std::optional<nlohmann::json> jsonObject(std::string_view text) {
  std::optional<nlohmann::json> value = values::parseJson(text);
  if (!value || !value->is_object())
    return std::nullopt;
  return value;
}

// The pointer leads into object and is valid only while object lives unchanged. A member holding
// null gives a pointer to a JSON null, so it stays distinct from a missing member.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The stored value of a tracked key in `domain`; what JSON cannot hold stands described.
std::optional<nlohmann::json> storedIn(const PropertyDictionary& domain, std::string_view key) {
  auto found = domain.find(key);
  if (found == domain.end())
    return std::nullopt;
  // The profiles are stored as bytes of JSON text and are parsed here, so that formatting plays no
  // part in a comparison. A value that is not data, or does not parse, reads as none, just like an
  // absent key.
  if (key == kProfiles) {
    const auto* data = found->second.get<platform::Data>();
    return data ? values::parseJson(data->bytes) : std::nullopt;
  }
  // With describe on, a date or data value becomes a text and still has a fingerprint. Otherwise
  // syncedChanges() would take it for an absent key.
  return values::jsonOf(found->second, true);
}

// The profiles of an incoming value as the data to store; none when they do not read.
std::optional<platform::Data> profilesData(const nlohmann::json& value) {
  // The parsed result serves only as a test. The incoming value itself is stored, so members that
  // AppProfile::fromJson() ignores are kept.
  if (!profilesFromJson(value))
    return std::nullopt;
  return platform::Data{values::compactJson(value)};
}

}  // namespace

// Leaves out "profiles", which the functions here handle as a separate step after the table.
const std::vector<std::string>& Settings::portable() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (const PortableKey& entry : kPortable)
      names.emplace_back(entry.key);
    return names;
  }();
  return keys;
}

std::string Settings::exported() {
  // Has to run before the domain is read, so that the export is taken from the migrated settings.
  migrateInputStyle();
  PropertyDictionary domain = defaults()->persistentDomain();
  nlohmann::json object = nlohmann::json::object();
  for (const PortableKey& entry : kPortable) {
    auto found = domain.find(entry.key);
    // Only stored values go out; a key without one is left out, not filled with a default.
    if (found == domain.end())
      continue;
    // Converted without describe, so that a text such as "<date ...>" cannot go out as if it were
    // the setting.
    std::optional<nlohmann::json> value = values::jsonOf(found->second);
    if (!value)
      return "{}";
    object[std::string(entry.key)] = std::move(*value);
  }
  // Unlike the keys above, profiles that do not parse are simply left out and the rest is still
  // exported.
  if (std::optional<nlohmann::json> profiles = storedIn(domain, kProfiles))
    object[std::string(kProfiles)] = std::move(*profiles);
  return values::compactJson(object);
}

int Settings::imported(std::string_view text) {
  std::optional<nlohmann::json> object = jsonObject(text);
  if (!object)
    return 0;
  std::shared_ptr<platform::Defaults> store = defaults();
  int count = 0;
  for (const PortableKey& entry : kPortable) {
    const nlohmann::json* value = member(*object, entry.key);
    // A null, or anything else the store cannot hold, is passed over.
    std::optional<PropertyValue> stored = value ? values::propertyOf(*value) : std::nullopt;
    if (!stored)
      continue;
    store->set(entry.key, std::move(*stored));
    ++count;
  }
  if (const nlohmann::json* value = member(*object, kProfiles)) {
    // Profiles that do not read leave the stored ones in place, and the keys already stored above
    // stay stored.
    if (std::optional<platform::Data> data = profilesData(*value)) {
      store->set(kProfiles, PropertyValue(std::move(*data)));
      ++count;
    }
  }
  // Follows the writes, so that the migration works on the imported values.
  migrateInputStyle();
  return count;
}

// Values are compared through this text. {"b":1,"a":2} and {"a":2,"b":1} both give {"a":2,"b":1},
// while 1 and 1.0 stay different. A JSON null gives the text "null", which is not the same as
// none.
std::optional<std::string> Settings::fingerprint(const std::optional<nlohmann::json>& value) {
  if (!value)
    return std::nullopt;
  return values::compactJson(*value);
}

std::optional<nlohmann::json> Settings::storedValue(std::string_view key) {
  return storedIn(defaults()->persistentDomain(), key);
}

// Compares three values for each key: incoming, stored and last sent. With "auto" sent and still
// stored, an incoming "korean" is a change; if the stored value has become "english" since, the
// key is left out.
std::vector<Settings::Change> Settings::syncedChanges(std::string_view incoming, std::string_view snapshot) {
  std::optional<nlohmann::json> arrived = jsonObject(incoming);
  if (!arrived)
    return {};
  // An unreadable snapshot counts as empty, so only keys with no stored value can then be taken
  // over.
  nlohmann::json sent = jsonObject(snapshot).value_or(nlohmann::json::object());
  PropertyDictionary domain = defaults()->persistentDomain();

  std::vector<Change> changes;
  auto consider = [&](std::string_view key) {
    const nlohmann::json* value = member(*arrived, key);
    // A key missing from the incoming text is no change, so a value removed elsewhere is not
    // removed here.
    if (!value)
      return;
    std::string to = values::compactJson(*value);
    std::optional<std::string> local = fingerprint(storedIn(domain, key));
    if (local == to)
      return;
    const nlohmann::json* before = member(sent, key);
    // None on both sides counts as equal: a key that was neither sent nor stored here is open to
    // the incoming value.
    std::optional<std::string> snapped = before ? fingerprint(*before) : std::nullopt;
    // Changed here since the export went out: the local value stands and goes out next time.
    if (local != snapped)
      return;
    // Only the profiles are checked at this point; the kinds of the other keys are checked in
    // applySynced().
    if (key == kProfiles && !profilesData(*value))
      return;
    changes.push_back(Change{std::string(key), std::move(local), std::move(to)});
  };
  for (const PortableKey& entry : kPortable)
    consider(entry.key);
  consider(kProfiles);
  return changes;
}

// Takes the values from incoming, not from Change::to, so it needs the same text that
// syncedChanges() was given. The stored value is not compared with Change::from again.
int Settings::applySynced(std::string_view incoming, const std::vector<Change>& changes) {
  if (changes.empty())
    return 0;
  std::optional<nlohmann::json> arrived = jsonObject(incoming);
  if (!arrived)
    return 0;
  std::shared_ptr<platform::Defaults> store = defaults();
  int dropped = 0;
  for (const Change& change : changes) {
    const nlohmann::json* value = member(*arrived, change.key);
    // A change whose key is not in the text is passed over without counting as dropped.
    if (!value)
      continue;
    std::optional<PropertyValue> stored;
    if (change.key == kProfiles) {
      if (std::optional<platform::Data> data = profilesData(*value))
        stored = PropertyValue(std::move(*data));
    } else {
      auto entry = std::find_if(kPortable.begin(), kPortable.end(),
                                [&](const PortableKey& portable) { return portable.key == change.key; });
      // Another device's value is checked against its key before it reaches the store.
      if (entry != kPortable.end() && ofKind(*value, entry->kind))
        stored = values::propertyOf(*value);
    }
    // Covers unreadable profiles, an unknown key and a wrong kind, and also an integer above the
    // std::int64_t range, which passes the kind test but has no property value. The stored value
    // stays as it was.
    if (!stored) {
      ++dropped;
      continue;
    }
    store->set(change.key, std::move(*stored));
  }
  migrateInputStyle();
  return dropped;
}

}  // namespace gareum::app
