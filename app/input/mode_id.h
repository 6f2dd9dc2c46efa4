// The input-source identifiers of the three input modes, and those through which the system forces
// Roman input.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine_records.h"

namespace gareum::app {

class ModeID {
 public:
  // The identifier of the automatic mode: the application's bundle identifier.
  static constexpr std::string_view base = GAREUM_BUNDLE_ID;
  // Every mode, in the order every enumeration of them uses.
  static constexpr std::array<InputMode, 3> all = {InputMode::auto_, InputMode::korean, InputMode::english};

  // base, base + ".Korean", base + ".English".
  static std::string id(InputMode mode);
  // The mode whose identifier is exactly `id`; none for anything else.
  static std::optional<InputMode> mode(std::string_view id);
};

class SystemMode {
 public:
  static constexpr std::string_view roman = "com.apple.inputmethod.Roman";
  static constexpr std::string_view password = "com.apple.inputmethod.Password";

  // "roman" or "password" for those two identifiers; none for any other.
  static std::optional<std::string> name(std::string_view id);
};

}  // namespace gareum::app
