// Menu items with handlers, the standard menu pieces and the menu's JSON picture.
#include "framework/menu.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "framework/olgae.h"
#include "platform/main_queue.h"

namespace gareum::app {

namespace {

// Builds menu items that run closures, assembles the standard heading and tail of an application
// menu, and describes a finished menu as property data. A chosen item reaches its closure through
// fire(), which the base class holds as the action. Shortcuts travel as a key string plus a
// modifier mask, and the JSON picture joins the two again into one label.
std::string upperCase(const std::string& text) {
  std::string upper;
  // The root locale keeps the result independent of the user's language: "i" becomes "I" even
  // under Turkish rules.
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
}

}  // namespace

// The action captures this and looks up the handler only when it runs, so a handler assigned later
// takes effect without touching the base item.
OlgaeMenuItem::OlgaeMenuItem(std::string title,
                             std::string key,
                             std::uint64_t modifiers,
                             std::optional<std::string> symbol,
                             Handler handler)
    : MenuItem(
          std::move(title),
          [this] { fire(); },
          std::move(key)),
      handler(std::move(handler)) {
  keyEquivalentModifierMask = modifiers;
  if (symbol) {
    imageSymbol = *symbol;
    // The base initializer has already moved the parameter away, so the title is read back from
    // the member.
    accessibilityDescription = this->title;
  }
}

std::shared_ptr<OlgaeMenuItem> OlgaeMenuItem::make(std::string title,
                                                   std::string key,
                                                   std::uint64_t modifiers,
                                                   Handler handler) {
  return std::make_shared<OlgaeMenuItem>(std::move(title), std::move(key), modifiers, std::nullopt,
                                         std::move(handler));
}

void OlgaeMenuItem::fire() {
  if (handler)
    handler();
}

// Key and mask are always written together, so an item that had a shortcut keeps no part of the
// old one.
void olgaeShowShortcut(platform::MenuItem& item, const std::optional<OlgaeKeyCombo>& combo) {
  if (!combo) {
    item.keyEquivalent.clear();
    item.keyEquivalentModifierMask = 0;
    return;
  }
  OlgaeKeyCombo::KeyEquivalent equivalent = combo->keyEquivalent();
  item.keyEquivalent = std::move(equivalent.keyEquivalent);
  item.keyEquivalentModifierMask = equivalent.modifiers;
}

namespace OlgaeMenu {

// A status that is present but empty still adds the dash; only nullopt leaves the title bare. The
// item gets no action and is disabled.
std::shared_ptr<platform::MenuItem> heading(const OlgaeIdentity& identity,
                                            const std::optional<std::string>& status) {
  std::string title = identity.displayTitle();
  if (status)
    title += " — " + *status;
  auto item = std::make_shared<platform::MenuItem>(std::move(title), nullptr, "");
  item->enabled = false;
  return item;
}

void appendStandardTail(platform::Menu& menu,
                        const OlgaeIdentity& identity,
                        OlgaeMenuItem::Handler settings,
                        OlgaeMenuItem::Handler about,
                        OlgaeMenuItem::Handler checkUpdates,
                        OlgaeMenuItem::Handler quit) {
  // An empty menu gets no leading separator, and one that already ends in a separator gets no
  // second. A menu holding one ordinary item grows to seven entries with the update item and to
  // six without it.
  if (!menu.items().empty() && !menu.items().back()->isSeparator())
    menu.addItem(platform::MenuItem::separator());
  constexpr std::uint64_t command = OlgaeKeyCombo::command;
  menu.addItem(OlgaeMenuItem::make(std::string(Olgae::Text::settings), ",", command, std::move(settings)));
  // The command mask has no visible effect in the JSON picture here, since an empty key leaves
  // "key" out.
  menu.addItem(OlgaeMenuItem::make(Olgae::Text::about(identity.shortName()), "", command, std::move(about)));
  if (checkUpdates && identity.hasPublicReleases())
    menu.addItem(
        OlgaeMenuItem::make(std::string(Olgae::Text::checkForUpdates), "", command, std::move(checkUpdates)));
  menu.addItem(platform::MenuItem::separator());
  // Filled in before the item is made, so the quit item has a handler in either case.
  if (!quit)
    quit = [] { platform::mainQueue().stop(); };
  menu.addItem(OlgaeMenuItem::make(Olgae::Text::quit(identity.shortName()), "q", command, std::move(quit)));
}

// Submenus are described by recursion, so the nesting of the result mirrors that of the menu.
// Optional keys are left out rather than written empty, which means a missing "state" stands for
// off.
platform::PropertyArray json(const platform::Menu& menu) {
  platform::PropertyArray items;
  for (const auto& item : menu.items()) {
    if (item->isSeparator()) {
      items.emplace_back(platform::PropertyDictionary{{"separator", true}});
      continue;
    }
    platform::PropertyDictionary entry{{"title", item->title}, {"enabled", item->enabled}};
    if (item->state != platform::MenuItem::State::off)
      entry["state"] = item->state == platform::MenuItem::State::on ? "on" : "mixed";
    // The stored key "z" with the mask 0x120000 (shift and command) is written as "⇧⌘Z".
    if (!item->keyEquivalent.empty())
      entry["key"] =
          OlgaeKeyCombo::modifierSymbols(item->keyEquivalentModifierMask) + upperCase(item->keyEquivalent);
    if (item->submenu)
      entry["items"] = json(*item->submenu);
    items.emplace_back(std::move(entry));
  }
  return items;
}

}  // namespace OlgaeMenu

}  // namespace gareum::app
