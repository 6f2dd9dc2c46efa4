// The system spell checker's text replacements: the user's list of shortcuts and phrases, and the
// switch for automatic text replacement.
#pragma once

#include <map>
#include <string>

namespace gareum::platform {

class SpellReplacements {
 public:
  virtual ~SpellReplacements() = default;
  // Shortcut → replacement text.
  virtual std::map<std::string, std::string> userReplacements() = 0;
  virtual bool automaticTextReplacementEnabled() = 0;
};

SpellReplacements& spellReplacements();
// Installs `replacements`, which the caller keeps alive, and returns the one it replaces; nullptr puts
// the machine's own back.
SpellReplacements* installSpellReplacements(SpellReplacements* replacements);

// Where this machine keeps them: the global domain, Library/Preferences/.GlobalPreferences.plist
// under HOME, with these keys; each item a dictionary of "replace" and "with".
inline constexpr const char* globalDomain = ".GlobalPreferences";
inline constexpr const char* replacementItemsKey = "NSUserDictionaryReplacementItems";
inline constexpr const char* automaticReplacementKey = "NSAutomaticTextReplacementEnabled";

}  // namespace gareum::platform
