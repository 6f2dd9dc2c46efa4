// The system spell checker's text replacements: the user's list of shortcuts and phrases, and the
// switch for automatic text replacement.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace gareum::platform {

class SpellReplacements {
 public:
  using List = std::map<std::string, std::string>;

  virtual ~SpellReplacements() = default;
  // Shortcut → replacement text.
  virtual List userReplacements() = 0;
  virtual bool automaticTextReplacementEnabled() = 0;
  // The same list, shared: an unchanged list may come back as the very same object.
  virtual std::shared_ptr<const List> sharedReplacements() {
    return std::make_shared<const List>(userReplacements());
  }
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
