// The menu overlay of the terminal host.
#include "platform/terminal_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/terminal_page.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

// A row's position among the non-separator items picks its character here, so 35 rows get a key.
// Later rows show a blank and are reached with the arrow keys.
constexpr std::string_view kRowKeys = "123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kHelp = "↑↓ 고르기 · Return 또는 줄의 키: 실행 · Esc 닫기";
constexpr std::string_view kUnavailable = "  (지금은 쓸 수 없음)";
constexpr int kRowIndent = 6;  // where a row's title starts, after its key and mark

// Drawing and key handling share selected_, an index into all items with separators counted, while
// a typed key gives a position among the keyed rows that rows_ turns into such an index.
class TerminalMenu final : public TerminalOverlay {
 public:
  explicit TerminalMenu(std::shared_ptr<Menu> menu) : menu_(std::move(menu)) {
    rows_ = rows();
    // Starting one before the first item makes the search include item 0. If no item can be
    // chosen, selected_ stays -1, which no row matches and choose() ignores.
    selected_ = step(-1, 1);
  }

  bool isOpen() override { return open_; }

  std::string screen(int columns, int height) override {
    std::vector<std::string> lines;
    std::size_t keyIndex = 0;
    for (std::size_t index = 0; index < menu_->items().size(); ++index) {
      const MenuItem& item = *menu_->items()[index];
      if (item.isSeparator()) {
        // The clamp keeps the count positive before the cast to size_t: 80 columns give 30 dashes,
        // 3 columns give 1.
        lines.push_back("   " + std::string(static_cast<std::size_t>(std::clamp(columns - 4, 1, 30)), '-'));
        continue;
      }
      std::string key = keyIndex < kRowKeys.size() ? std::string(1, kRowKeys[keyIndex]) : " ";
      // Disabled rows use up a key too, in step with rows(), so the key shown is the one take()
      // looks up.
      ++keyIndex;
      std::string mark = item.state == MenuItem::State::on      ? "✓"
                         : item.state == MenuItem::State::mixed ? "–"
                                                                : " ";
      std::string text =
          " " + key + "  " + mark + " " + terminalSafe(item.title) + (item.submenu ? " ▸" : "");
      if (!item.enabled)
        text = "\x1b[2m" + text + std::string(kUnavailable) + "\x1b[0m";
      else if (static_cast<int>(index) == selected_)
        text = "\x1b[7m" + text + "\x1b[0m";
      lines.push_back(std::move(text));
    }
    // The title on top and the keys at the bottom; the rows around the selected one between them, a
    // long row going on under its title.
    const std::string title =
        menu_->title.empty() ? std::string(terminalMenuTitle) : terminalSafe(menu_->title);
    return pageScreen("── " + title + " ──", lines, kHelp, columns, height, first_, kRowIndent);
  }

  void take(const TerminalInput& input) override {
    if (input.kind == TerminalInput::Kind::menu) {
      open_ = false;
      return;
    }
    if (input.kind == TerminalInput::Kind::text)
      return;
    if (input.kind != TerminalInput::Kind::key)
      return;
    switch (input.keyCode) {
      case key::escape:
        open_ = false;
        return;
      case key::upArrow:
        selected_ = step(selected_, -1);
        return;
      case key::downArrow:
        selected_ = step(selected_, 1);
        return;
      case key::return_:
      case key::keypadEnter:
        choose(selected_);
        return;
      default:
        break;
    }
    // Shift is not in this mask and the flags are not passed on to translate(), so Shift with a
    // letter picks the same row as the letter alone.
    if (input.flags & (modifier::control | modifier::command | modifier::option))
      return;
    std::optional<std::u16string> typed = KeyboardLayout::usANSI().translate(input.keyCode, false, false);
    if (!typed || typed->size() != 1)
      return;
    // With items A, separator, B, rows_ is {0, 2}: typing '2' gives at = 1 and so item 2, which is
    // B.
    std::size_t at = kRowKeys.find(static_cast<char>((*typed)[0]));
    if (at != std::string_view::npos && at < rows_.size())
      choose(rows_[at]);
  }

 private:
  // The item index of each row that has a key, in order.
  std::vector<int> rows() const {
    std::vector<int> found;
    for (std::size_t index = 0; index < menu_->items().size(); ++index)
      if (!menu_->items()[index]->isSeparator())
        found.push_back(static_cast<int>(index));
    return found;
  }

  bool choosable(int index) const {
    if (index < 0 || index >= static_cast<int>(menu_->items().size()))
      return false;
    const MenuItem& item = *menu_->items()[static_cast<std::size_t>(index)];
    return !item.isSeparator() && item.enabled;
  }

  // The next choosable row from `from` in the direction `by`; `from` itself when there is none.
  int step(int from, int by) const {
    // The search stops at either end without wrapping. With item 1 a separator and item 2
    // disabled, down from 0 lands on 3. `by` must not be 0, or the loop might never end.
    for (int index = from + by; index >= 0 && index < static_cast<int>(menu_->items().size()); index += by)
      if (choosable(index))
        return index;
    return from;
  }

  void choose(int index) {
    // Typed keys can name a disabled row, and Return can arrive with selected_ at -1; both leave
    // the menu open.
    if (!choosable(index))
      return;
    // Closed before anything runs, so this overlay already reports itself closed when the submenu
    // is presented or the item acts.
    open_ = false;
    // This copy shares ownership, so the item outlives its own choose() even if the menu drops it
    // meanwhile.
    std::shared_ptr<MenuItem> item = menu_->items()[static_cast<std::size_t>(index)];
    if (item->submenu) {
      presentOnTerminal(terminalMenu(item->submenu));
      return;
    }
    item->choose();
  }

  std::shared_ptr<Menu> menu_;
  std::vector<int> rows_;
  int selected_ = -1;
  int first_ = 0;  // the first line shown
  bool open_ = true;
};

}  // namespace

std::shared_ptr<TerminalOverlay> terminalMenu(std::shared_ptr<Menu> menu) {
  // The constructor reads the menu's items at once, so a null menu has to be turned away here.
  if (!menu)
    return nullptr;
  return std::make_shared<TerminalMenu>(std::move(menu));
}

}  // namespace gareum::platform
