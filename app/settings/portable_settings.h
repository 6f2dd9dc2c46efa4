// The portable settings: the keys that follow the user from device to device, as settings bundles and
// sync carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gareum::app::Settings {

// One value to take over from another device: fingerprints of the value here (none when there is none)
// and of the incoming one.
struct Change {
  std::string key;
  std::optional<std::string> from;
  std::string to;
  bool operator==(const Change&) const = default;
};

// The 46 keys that follow the user from device to device, in their fixed order.
const std::vector<std::string>& portable();
// The stored portable values, and the profiles parsed, as one compact JSON object with sorted members;
// "{}" when a stored value has no JSON form.
std::string exported();
// Stores the portable values of a JSON object text, and its profiles when they read; returns how many
// keys it stored (0 for a text that is no JSON object).
int imported(std::string_view text);
// The compact JSON text of a value with object members sorted; none for none.
std::optional<std::string> fingerprint(const std::optional<nlohmann::json>& value);
// The stored value of a tracked key as JSON, "profiles" parsed from its data; none when absent.
std::optional<nlohmann::json> storedValue(std::string_view key);
// The incoming values that differ from the stored ones, leaving out every key whose stored value changed
// since `snapshot` (the export sent into the sync run), in the order of the tracked keys.
std::vector<Change> syncedChanges(std::string_view incoming, std::string_view snapshot);
// Stores the incoming value of each change, then runs the switch-style migration. A value of the wrong
// kind for its key, or for a key that is no tracked key, is not stored; returns how many.
int applySynced(std::string_view incoming, const std::vector<Change>& changes);

}  // namespace gareum::app::Settings
