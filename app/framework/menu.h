// The framework's menu kit: items that run a closure, a heading line, the standard tail of an
// application menu, shortcuts shown on items, and the JSON picture of a menu.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/identity.h"
#include "framework/key_combo.h"
#include "platform/menu.h"
#include "platform/property_list.h"

namespace gareum::app {

// A menu item that is its own target: choosing it runs its handler, when it has one.
class OlgaeMenuItem : public platform::MenuItem {
 public:
  using Handler = std::function<void()>;

  // With `symbol` the item shows that system symbol, described by the title.
  explicit OlgaeMenuItem(std::string title,
                         std::string key = "",
                         std::uint64_t modifiers = OlgaeKeyCombo::command,
                         std::optional<std::string> symbol = std::nullopt,
                         Handler handler = {});

  static std::shared_ptr<OlgaeMenuItem> make(std::string title,
                                             std::string key,
                                             std::uint64_t modifiers,
                                             Handler handler);

  // Replacing it releases the old one.
  Handler handler;

 private:
  void fire();
};

// Shows a combination's key equivalent on any item; none clears it.
void olgaeShowShortcut(platform::MenuItem& item, const std::optional<OlgaeKeyCombo>& combo);

namespace OlgaeMenu {

// A disabled line: the display title, with " — " and the status when there is one.
std::shared_ptr<platform::MenuItem> heading(const OlgaeIdentity& identity,
                                            const std::optional<std::string>& status = std::nullopt);

// Appends settings (⌘,), about, check for updates (only with `checkUpdates` and a release feed) and,
// after a separator, quit (⌘Q); a separator goes first when the menu ends in an item. Without
// `quit` the item stops the application's main loop.
void appendStandardTail(platform::Menu& menu,
                        const OlgaeIdentity& identity,
                        OlgaeMenuItem::Handler settings,
                        OlgaeMenuItem::Handler about,
                        OlgaeMenuItem::Handler checkUpdates = {},
                        OlgaeMenuItem::Handler quit = {});

// One map per item in menu order: {"separator": true}, or "title", "enabled", and "state" ("on",
// "mixed"), "key" ("⌘Q") and "items" when they apply.
platform::PropertyArray json(const platform::Menu& menu);

}  // namespace OlgaeMenu

}  // namespace gareum::app
