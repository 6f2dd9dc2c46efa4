// Menu trees.
#include "platform/menu.h"

namespace gareum::platform {

MenuItem::MenuItem(std::string title, std::function<void()> action, std::string keyEquivalent)
    : title(std::move(title)), keyEquivalent(std::move(keyEquivalent)), action(std::move(action)) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_shared<MenuItem>();
  item->separator_ = true;
  item->enabled = false;
  return item;
}

void MenuItem::choose() {
  if (enabled && !separator_ && action)
    action();
}

MenuItem* Menu::addItem(std::shared_ptr<MenuItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

}  // namespace gareum::platform
