// The stand-alone personal-expressions panel on a terminal.
#include "clients/personal_assist_terminal.h"

#include <algorithm>
#include <deque>

#include "platform/application.h"
#include "platform/characters.h"
#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"
#include "platform/utf16.h"
#include "ui/controls.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

constexpr int kRowsShown = 10;
constexpr double kRedrawInterval = 0.05;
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
    platform::TerminalScreen screen(
        {.input = input_, .output = output_},
        [this](std::vector<platform::TerminalInput> inputs) {
          keys_.insert(keys_.end(), inputs.begin(), inputs.end());
          feed();
        },
        [this] {
          ended_ = true;
          endedAt_ = platform::uptime();
        });
    screen_ = &screen;
    platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
    PersonalAssistPanel::show(true, std::nullopt, nullptr);
    panel_ = PersonalAssistPanel::current();
    platform::WorkItem timer = platform::mainQueue().every(kRedrawInterval, [this] { tick(); });
    draw();
    platform::mainQueue().run();
    timer.cancel();
    screen_ = nullptr;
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

  void feed() {
    while (!keys_.empty()) {
      std::shared_ptr<PersonalAssistPanel> open = panel();
      if (!open || (open->busy() && sends(keys_.front())))
        break;
      platform::TerminalInput next = keys_.front();
      keys_.pop_front();
      lastKey_ = platform::uptime();
      take(next);
    }
    draw();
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
      platform::mainQueue().stop();
      return;
    }
    feed();
    // At the end of input the panel closes once every key was taken and the search typed has its answer.
    if (ended_ && keys_.empty() && !open->busy() &&
        platform::uptime() - std::max(endedAt_, lastKey_) >
            PersonalAssistPanel::searchDelay + kRedrawInterval)
      closePanel();
  }

  void draw() {
    std::shared_ptr<PersonalAssistPanel> open = panel();
    if (!open || screen_ == nullptr)
      return;
    std::string text = terminalText(*open);
    if (text == shown_)
      return;
    shown_ = text;
    screen_->draw(text);
  }

  int input_;
  int output_;
  platform::TerminalScreen* screen_ = nullptr;
  std::shared_ptr<PersonalAssistPanel> panel_;
  std::deque<platform::TerminalInput> keys_;
  std::string shown_;
  bool ended_ = false;
  double endedAt_ = 0;
  double lastKey_ = 0;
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
