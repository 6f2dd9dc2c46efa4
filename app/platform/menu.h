// Menus: trees of items with titles, states, key equivalents, images and actions, kept in the process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gareum::platform {

class Menu;

// Everything here runs on the main thread, as all interface work does.
class MenuItem {
 public:
  enum class State { off, on, mixed };
  // The Command bit of the modifier mask (NSEvent-style flags: shift 0x20000, control 0x40000,
  // option 0x80000, command 0x100000).
  static constexpr std::uint64_t commandModifier = 0x100000;

  MenuItem() = default;
  MenuItem(std::string title, std::function<void()> action, std::string keyEquivalent);
  virtual ~MenuItem() = default;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  static std::shared_ptr<MenuItem> separator();
  bool isSeparator() const { return separator_; }

  std::string title;
  bool enabled = true;
  State state = State::off;
  std::string keyEquivalent;  // "" for none
  std::uint64_t keyEquivalentModifierMask = commandModifier;
  std::string imageSymbol;               // a system symbol shown in front of the title; "" for none
  std::string accessibilityDescription;  // of the image
  std::shared_ptr<Menu> submenu;
  // The target-action pair: what choosing the item does.
  std::function<void()> action;

  // Chooses the item as the user would: runs its action when it is enabled and has one.
  void choose();

 private:
  bool separator_ = false;
};

class Menu {
 public:
  explicit Menu(std::string title = {}) : title(std::move(title)) {}

  std::string title;

  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  MenuItem* addItem(std::shared_ptr<MenuItem> item);
  void removeAllItems() { items_.clear(); }

 private:
  std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace gareum::platform
