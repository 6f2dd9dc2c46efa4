// The stand-alone personal-expressions panel on a terminal.
#include "clients/personal_assist_terminal.h"

#include <algorithm>

#include "framework/terminal_window.h"
#include "platform/application.h"
#include "platform/characters.h"
#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/terminal_keys.h"
#include "platform/utf16.h"
#include "ui/controls.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

constexpr int kRowsShown = 10;
constexpr std::string_view kKeys =
    "글자: 찾기 · ↑↓ 선택 · Return 사용 · Ctrl+A 찾는 글을 새 표현으로 등록 · Ctrl+D 선택한 표현 삭제 · Esc "
    "닫기";

// The search text without its last character (grapheme cluster).
std::string withoutLast(const std::string& text) {
  return platform::toUTF8(platform::characters::dropLastCharacters(platform::toUTF16(text), 1));
}

class TerminalPanel {
 public:
  TerminalPanel(int input, int output) : input_(input), output_(output) {}

  int run() {
    loop_.run(input_, output_, [this] {
      platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
      PersonalAssistPanel::show(true, std::nullopt, nullptr);
      panel_ = PersonalAssistPanel::current();
    });
    return 0;
  }

 private:
  std::shared_ptr<PersonalAssistPanel> panel() const {
    std::shared_ptr<PersonalAssistPanel> open = PersonalAssistPanel::current();
    return open == panel_ ? open : nullptr;
  }

  void closePanel() {
    if (std::shared_ptr<PersonalAssistPanel> open = panel())
      ui::close(open->window());
  }

  // Keys that send a request wait while the panel has one in flight, which would drop them.
  static bool sends(const platform::TerminalInput& input) {
    namespace key = platform::key;
    if (input.kind != platform::TerminalInput::Kind::key)
      return false;
    bool control = (input.flags & platform::modifier::control) != 0;
    return input.keyCode == key::return_ || input.keyCode == key::keypadEnter ||
           (control && (input.keyCode == key::a || input.keyCode == key::d));
  }

  bool waits(const platform::TerminalInput& input) const {
    std::shared_ptr<PersonalAssistPanel> open = panel();
    return !open || (open->busy() && sends(input));
  }

  void take(const platform::TerminalInput& input) {
    std::shared_ptr<PersonalAssistPanel> open = panel();
    if (!open)
      return;
    ui::Node& search = open->searchField();
    using Kind = platform::TerminalInput::Kind;
    if (input.kind == Kind::interrupt)
      return closePanel();
    if (input.kind == Kind::text) {
      ui::type(search, platform::toUTF8(input.text));
      return;
    }
    if (input.kind != Kind::key)
      return;
    namespace key = platform::key;
    bool control = (input.flags & platform::modifier::control) != 0;
    switch (input.keyCode) {
      case key::escape:
        return closePanel();
      case key::return_:
      case key::keypadEnter:
        ui::pressKey(search, ui::Key::return_);
        return;
      case key::upArrow:
        ui::pressKey(search, ui::Key::up);
        return;
      case key::downArrow:
        ui::pressKey(search, ui::Key::down);
        return;
      case key::delete_:
        ui::replaceText(search, withoutLast(search.text));
        return;
      default:
        break;
    }
    if (control && input.keyCode == key::a) {
      if (ui::Node* field = ui::find(open->window(), "assist-expression"); field && field->enabled) {
        field->text = search.text;
        open->add();
      }
      return;
    }
    if (control && input.keyCode == key::d) {
      open->deleteItem();
      return;
    }
    if (control)
      return;
    bool shift = (input.flags & platform::modifier::shift) != 0;
    if (std::optional<std::u16string> typed =
            platform::KeyboardLayout::usANSI().translate(input.keyCode, shift, false);
        typed && !typed->empty() && typed->front() >= 0x20 && typed->front() != 0x7F)
      ui::type(search, platform::toUTF8(*typed));
  }

  void tick() {
    std::shared_ptr<PersonalAssistPanel> open = panel();
    if (!open) {
      loop_.stop();
      return;
    }
    // At the end of input the panel closes once every key was taken and the search typed has its answer.
    if (loop_.ended() && !loop_.keysWaiting() && !open->busy() &&
        platform::uptime() - std::max(loop_.endedAt(), loop_.lastKey()) >
            PersonalAssistPanel::searchDelay + TerminalLoop::redrawInterval)
      closePanel();
  }

  std::optional<std::string> text() const {
    std::shared_ptr<PersonalAssistPanel> open = panel();
    if (!open)
      return std::nullopt;
    return terminalText(*open);
  }

  int input_;
  int output_;
  std::shared_ptr<PersonalAssistPanel> panel_;
  TerminalLoop loop_{{.take = [this](const platform::TerminalInput& input) { take(input); },
                      .waits = [this](const platform::TerminalInput& input) { return waits(input); },
                      .text = [this] { return text(); },
                      .tick = [this] { tick(); }}};
};

}  // namespace

std::string terminalText(PersonalAssistPanel& panel) {
  ui::Node& window = panel.window();
  const ui::Node* list = ui::find(window, "assist-items");
  const ui::Node* status = ui::find(window, "assist-status");
  std::string text = window.text + "\n";
  text += "찾기: " + panel.searchField().text + "\n";
  int count = static_cast<int>(panel.items().size());
  int selected = list != nullptr ? ui::selectedRow(*list) : -1;
  int first = std::clamp(selected - kRowsShown / 2, 0, std::max(0, count - kRowsShown));
  for (int row = first; row < std::min(count, first + kRowsShown); ++row)
    text += (row == selected ? "  ▸ " : "    ") + panel.items()[static_cast<std::size_t>(row)].text + "\n";
  if (status != nullptr)
    text += status->text + "\n";
  text += std::string(kKeys) + "\n";
  return text;
}

int runPersonalExpressions(int input, int output) {
  return TerminalPanel(input, output).run();
}

}  // namespace gareum::app
