// Tests of the menu kit: items with handlers, the heading, the standard tail and the JSON picture.
#include "framework/menu.h"

#include <gtest/gtest.h>

#include "framework/cli.h"
#include "platform/bundle_fake.h"
#include "platform/main_queue_fake.h"

namespace gareum::app {
namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;

// Builds menus, chooses their items and compares titles, handlers and the JSON picture. This
// helper sets or omits the update feed, which decides whether the standard tail may offer an
// update check. The titles() helper flattens a menu into a list, so that order and separators are
// compared in one step. Handlers run directly through choose(), and the default quit is tested by
// running a fake main queue.
OlgaeIdentity identityWithFeed(std::optional<std::string> feed) {
  OlgaeIdentity::Description description;
  description.koreanName = "가름";
  description.englishName = "Gareum";
  description.updateFeed = std::move(feed);
  return OlgaeIdentity(description);
}

std::vector<std::string> titles(const platform::Menu& menu) {
  std::vector<std::string> shown;
  for (const auto& item : menu.items())
    shown.push_back(item->isSeparator() ? "---" : item->title);
  return shown;
}

TEST(Menu, StandardTailAddsItsItemsAndOneSeparatorWhereNeeded) {
  platform::FakeBundle bundle;
  OlgaeIdentity local = identityWithFeed(std::nullopt);
  OlgaeIdentity published = identityWithFeed("https://example.org/releases/latest");
  std::vector<std::string> chosen;
  // The returned handler copies the name, because the parameter is gone by the time the item is
  // chosen, and refers to the list, which outlives the menus.
  auto record = [&chosen](std::string name) { return [&chosen, name] { chosen.push_back(name); }; };

  platform::Menu empty;
  // The identity has a feed but the update handler is empty, so no update item appears. An empty
  // menu also gets no separator at its top.
  OlgaeMenu::appendStandardTail(empty, published, record("settings"), record("about"), {}, record("quit"));
  EXPECT_EQ(titles(empty), (std::vector<std::string>{"설정…", "가름 정보", "---", "가름 종료"}));

  platform::Menu endsInSeparator;
  endsInSeparator.addItem(std::make_shared<platform::MenuItem>("자동", nullptr, ""));
  endsInSeparator.addItem(platform::MenuItem::separator());
  // The opposite case: a handler but no feed, and again no update item. The menu already ends in a
  // separator, so no second one is added. The quit handler is left out, yet the quit item is still
  // there.
  OlgaeMenu::appendStandardTail(endsInSeparator, local, record("settings"), record("about"),
                                record("updates"));
  EXPECT_EQ(titles(endsInSeparator),
            (std::vector<std::string>{"자동", "---", "설정…", "가름 정보", "---", "가름 종료"}));

  platform::Menu withItems;
  withItems.addItem(std::make_shared<platform::MenuItem>("자동", nullptr, ""));
  OlgaeMenu::appendStandardTail(withItems, published, record("settings"), record("about"), record("updates"),
                                record("quit"));
  EXPECT_EQ(titles(withItems), (std::vector<std::string>{"자동", "---", "설정…", "가름 정보",
                                                         "업데이트 확인…", "---", "가름 종료"}));
  // Chooses every entry, including the separators and the item without a handler. Those record
  // nothing, so exactly the four tail handlers show up, in menu order.
  for (const auto& item : withItems.items())
    item->choose();
  EXPECT_EQ(chosen, (std::vector<std::string>{"settings", "about", "updates", "quit"}));
  // The positions of the tail's own items; 0 is the item added above, and 1 and 5 are separators.
  for (std::size_t index : {2u, 3u, 4u, 6u}) {
    EXPECT_NE(dynamic_cast<OlgaeMenuItem*>(withItems.items()[index].get()), nullptr);
    EXPECT_EQ(withItems.items()[index]->keyEquivalentModifierMask, OlgaeKeyCombo::command);
  }

  EXPECT_EQ(OlgaeMenu::json(withItems)[2],
            PropertyDictionary({{"title", "설정…"}, {"enabled", true}, {"key", "⌘,"}}));
  EXPECT_EQ(OlgaeMenu::json(withItems)[6],
            PropertyDictionary({{"title", "가름 종료"}, {"enabled", true}, {"key", "⌘Q"}}));
}

TEST(Menu, TheDefaultQuitStopsTheMainLoop) {
  platform::FakeBundle bundle;
  platform::FakeMainQueue queue;
  platform::Menu menu;
  OlgaeMenu::appendStandardTail(menu, identityWithFeed(std::nullopt), {}, {});
  bool ranAfterStop = false;
  // The quit item is chosen from inside the running queue, so the stop takes effect while run() is
  // active.
  queue.async([&menu] { menu.items().back()->choose(); });
  queue.after(1, [&ranAfterStop] { ranAfterStop = true; });
  queue.run();  // would play on to the timer without the stop
  EXPECT_FALSE(ranAfterStop);
  // The timer is still waiting, which shows that the queue stopped before it and did not drop it.
  EXPECT_EQ(queue.pendingTimers(), 1u);
}

TEST(Menu, HeadingIsADisabledLine) {
  platform::FakeBundle bundle;
  OlgaeIdentity identity = identityWithFeed(std::nullopt);
  auto bare = OlgaeMenu::heading(identity);
  EXPECT_EQ(bare->title, "가름 · Gareum");
  EXPECT_FALSE(bare->enabled);
  // The optional note follows the title after a dash.
  EXPECT_EQ(OlgaeMenu::heading(identity, "일시 정지")->title, "가름 · Gareum — 일시 정지");
}

TEST(Menu, JSONCarriesStateKeyAndSubmenus) {
  platform::Menu menu;
  auto mixed = OlgaeMenuItem::make("혼합", "", OlgaeKeyCombo::command, {});
  mixed->state = platform::MenuItem::State::mixed;
  mixed->enabled = false;
  menu.addItem(mixed);
  auto parent = OlgaeMenuItem::make("하위", "", OlgaeKeyCombo::command, {});
  // The submenu is empty but present, so the JSON has an "items" key with an empty array, which an
  // item without a submenu lacks.
  parent->submenu = std::make_shared<platform::Menu>();
  menu.addItem(parent);
  auto off = std::make_shared<OlgaeMenuItem>("꺼짐", "e", OlgaeKeyCombo::option | OlgaeKeyCombo::control,
                                             std::string("keyboard"));
  menu.addItem(off);
  // Values that say nothing are left out: the item that is off has no "state", and the items with
  // an empty key text have no "key" although their mask is Command. The "e" with Option and
  // Control is shown as "⌃⌥E".
  EXPECT_EQ(OlgaeMenu::json(menu),
            (PropertyArray{
                PropertyDictionary{{"title", "혼합"}, {"enabled", false}, {"state", "mixed"}},
                PropertyDictionary{{"title", "하위"}, {"enabled", true}, {"items", PropertyArray{}}},
                PropertyDictionary{{"title", "꺼짐"}, {"enabled", true}, {"key", "⌃⌥E"}},
            }));
  EXPECT_EQ(off->imageSymbol, "keyboard");
  // No description was passed for the image, so the title serves as one.
  EXPECT_EQ(off->accessibilityDescription, "꺼짐");
  EXPECT_TRUE(OlgaeMenu::json(platform::Menu()).empty());
}

TEST(Menu, HandlersAndShownShortcuts) {
  int runs = 0;
  OlgaeMenuItem item("항목");
  item.choose();  // no handler: nothing happens
  item.handler = [&runs] { ++runs; };
  item.choose();
  // Replaces the first handler and does not add to it: 1 + 10 = 11, whereas running both on the
  // last choice would give 12.
  item.handler = [&runs] { runs += 10; };
  item.choose();
  EXPECT_EQ(runs, 11);

  olgaeShowShortcut(item, OlgaeKeyCombo(122, OlgaeKeyCombo::shift));
  EXPECT_EQ(item.keyEquivalent, "\uF704");
  EXPECT_EQ(item.keyEquivalentModifierMask, OlgaeKeyCombo::shift);
  // Passing no combination clears the key and the modifiers, so the Shift from the call before
  // doesn't stay behind.
  olgaeShowShortcut(item, std::nullopt);
  EXPECT_EQ(item.keyEquivalent, "");
  EXPECT_EQ(item.keyEquivalentModifierMask, 0u);
}

}  // namespace
}  // namespace gareum::app
