// The white-space tests of the core.
#include "input/input_core_support.h"

#include "input/input_core.h"
#include "platform/characters.h"
#include "platform/key_path.h"
#include "settings/app_profile.h"

namespace gareum::app::support {

// Classifies UTF-16 units as line breaks or white space, trims text, and keeps the host-list
// answers for the application last asked about. Line breaks count as white space too, so a caller
// that must stop at a line's end has to test for them separately.
bool isLineBreak(char16_t unit) {
  return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

bool isWhitespaceUnit(char16_t unit) {
  return isLineBreak(unit) || platform::characters::isWhitespace(unit);
}

GAREUM_KEY_PATH const HostLists& hostLists(std::string_view app) {
  // One application at a time on each thread: the one typed into.
  thread_local std::string last;
  thread_local HostLists lists;
  thread_local bool known = false;
  // known tells an unfilled cache from an empty identifier. The returned reference is overwritten
  // when this thread asks about another application.
  if (known && last == app)
    return lists;
  lists = HostLists{listed(AppProfile::keyTerminals(), app), listed(AppProfile::xtermHosts(), app),
                    listed(AppProfile::remote(), app), listed(AppProfile::compositionHosts(), app),
                    InputCore::terminalHosts().count(app) > 0};
  last.assign(app);
  known = true;
  return lists;
}

std::u16string trimmed(std::u16string_view text) {
  return std::u16string(platform::characters::trimWhitespace(text));
}

}  // namespace gareum::app::support
