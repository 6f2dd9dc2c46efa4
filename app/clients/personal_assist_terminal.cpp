// The stand-alone personal-expressions panel on a terminal.
#include "clients/personal_assist_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "platform/application.h"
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
constexpr double kRedrawInterval = 0.05;
constexpr double kEscapeDelay = 0.05;
constexpr std::string_view kKeys =
    "글자: 찾기 · ↑↓ 선택 · Return 사용 · Ctrl+A 찾는 글을 새 표현으로 등록 · Ctrl+D 선택한 표현 삭제 · Esc "
    "닫기";

void writeAll(int output, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(output, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The search text without its last character.
std::string withoutLast(const std::string& text) {
  std::u16string units = platform::toUTF16(text);
  if (units.empty())
    return text;
  units.pop_back();
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
    units.pop_back();
  return platform::toUTF8(units);
}

class TerminalPanel {
 public:
  TerminalPanel(int input, int output) : input_(input), output_(output), tty_(::isatty(output) == 1) {}

  int run() {
    setUpTerminal();
    platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
    PersonalAssistPanel::show(true, std::nullopt, nullptr);
    panel_ = PersonalAssistPanel::current();
    platform::MainQueue& queue = platform::mainQueue();
    watch_ = queue.watchReadable(input_, [this] { readKeys(); });
    timer_ = queue.every(kRedrawInterval, [this] { tick(); });
    draw();
    queue.run();
    watch_.cancel();
    timer_.cancel();
    escapeTimer_.cancel();
    restoreTerminal();
    return 0;
  }

 private:
  void setUpTerminal() {
    if (::tcgetattr(input_, &saved_) != 0)
      return;
    raw_ = true;
    termios mode = saved_;
    mode.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INPCK | ISTRIP | IXON));
    mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(input_, TCSANOW, &mode);
  }

  void restoreTerminal() {
    if (raw_)
      ::tcsetattr(input_, TCSANOW, &saved_);
  }

  std::shared_ptr<PersonalAssistPanel> panel() const {
    std::shared_ptr<PersonalAssistPanel> open = PersonalAssistPanel::current();
    return open == panel_ ? open : nullptr;
  }

  void closePanel() {
    if (std::shared_ptr<PersonalAssistPanel> open = panel())
      ui::close(open->window());
  }

  void readKeys() {
    char buffer[4096];
    ssize_t count = ::read(input_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
      return;
    if (count <= 0) {
      watch_.cancel();
      ended_ = true;
      endedAt_ = platform::uptime();
      escapeTimer_.cancel();
      decode(true);
      pending_.clear();
      return;
    }
    escapeTimer_.cancel();
    pending_.append(buffer, static_cast<std::size_t>(count));
    decode(!raw_);
    // A lone ESC is the Escape key once no sequence follows it soon.
    if (!pending_.empty())
      escapeTimer_ = platform::mainQueue().after(kEscapeDelay, [this] { decode(true); });
  }

  void decode(bool final) {
    std::size_t used = 0;
    std::vector<platform::TerminalInput> inputs = platform::decodeTerminalInput(pending_, final, used);
    pending_.erase(0, used);
    keys_.insert(keys_.end(), inputs.begin(), inputs.end());
    feed();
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
    if (!open)
      return;
    std::string text = terminalText(*open);
    if (text == shown_)
      return;
    shown_ = text;
    writeAll(output_, tty_ ? "\x1b[H\x1b[2J" + text : text + "\n");
  }

  int input_;
  int output_;
  bool tty_;
  bool raw_ = false;
  termios saved_{};
  std::shared_ptr<PersonalAssistPanel> panel_;
  platform::WorkItem watch_;
  platform::WorkItem timer_;
  platform::WorkItem escapeTimer_;
  std::string pending_;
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
