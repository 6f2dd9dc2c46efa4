// The white-space tests of the core.
#include "input/input_core_support.h"

#include "platform/characters.h"

namespace gareum::app::support {

bool isLineBreak(char16_t unit) {
  return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

bool isWhitespaceUnit(char16_t unit) {
  return isLineBreak(unit) || platform::characters::isWhitespace(unit);
}

std::u16string trimmed(std::u16string_view text) {
  return std::u16string(platform::characters::trimWhitespace(text));
}

}  // namespace gareum::app::support
