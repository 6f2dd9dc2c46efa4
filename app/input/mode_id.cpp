// The input-source identifiers of the input modes and of the system's Roman modes.
#include "input/mode_id.h"

namespace gareum::app {

std::string ModeID::id(InputMode mode) {
  switch (mode) {
    case InputMode::auto_:
      return std::string(base);
    case InputMode::korean:
      return std::string(base) + ".Korean";
    case InputMode::english:
      return std::string(base) + ".English";
  }
  return std::string(base);
}

std::optional<InputMode> ModeID::mode(std::string_view id) {
  for (InputMode mode : all) {
    if (ModeID::id(mode) == id)
      return mode;
  }
  return std::nullopt;
}

std::optional<std::string> SystemMode::name(std::string_view id) {
  if (id == roman)
    return "roman";
  if (id == password)
    return "password";
  return std::nullopt;
}

}  // namespace gareum::app
