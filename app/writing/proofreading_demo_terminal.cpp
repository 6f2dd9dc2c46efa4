// The proofreading demonstration on a terminal: the editor and its review panel drawn as text, keys
// typed into the editor and pressed on the panel.
#include <algorithm>

#include "framework/terminal_window.h"
#include "platform/bundle.h"
#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/terminal_keys.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "unicode.h"
#include "writing/proofreading_panel.h"

namespace gareum::app {
namespace {

// This line is written by hand, so a change to the keys in take(), command() or the editor's menu
// needs the same change here.
constexpr std::string_view kKeys =
    "글자: 입력 · ←→ 이동 · Shift+→← 선택 · Ctrl+A 모두 선택 · Ctrl+E 선택한 글 검사 · ↑↓ 제안 · Return "
    "적용 · Ctrl+P 이 단어 보호 · Ctrl+R 다시 검사 · Ctrl+X 검사 취소 · Esc 패널 닫기 · Ctrl+Z 실행 취소 · "
    "Ctrl+Q 종료";

bool control(const platform::TerminalInput& input) {
  return (input.flags & platform::modifier::control) != 0;
}

// Keys that act on the review panel's findings wait while a check runs, so that typed-ahead keys meet
// the findings they were meant for.
bool reviews(const platform::TerminalInput& input) {
  namespace key = platform::key;
  // Text and interrupts are not held back, so typing and stopping still work during a check.
  if (input.kind != platform::TerminalInput::Kind::key)
    return false;
  // Ctrl+R, Ctrl+X and Esc are absent on purpose of use: they restart, cancel or close a check
  // while it is still running.
  return input.keyCode == key::upArrow || input.keyCode == key::downArrow || input.keyCode == key::return_ ||
         input.keyCode == key::keypadEnter || (control(input) && input.keyCode == key::p);
}

bool checking() {
  ProofreadingPanel* panel = ProofreadingPanel::current();
  return panel != nullptr && panel->running();
}

// The editor's menu item for Ctrl plus a letter, the terminal's stand-in for Command.
platform::MenuItem* menuItemFor(const platform::Menu& menu, const std::string& letter) {
  // Searches depth first and returns the first match. An item with a submenu is entered but not
  // compared itself. The result belongs to the menu and lasts as long as the menu keeps the item.
  for (const auto& item : menu.items()) {
    if (item->submenu) {
      if (platform::MenuItem* found = menuItemFor(*item->submenu, letter))
        return found;
    } else if (item->keyEquivalent == letter) {
      return item.get();
    }
  }
  return nullptr;
}

// Joins the terminal loop to the editor. Keys arrive in take(), which calls the editor's typing
// methods or clicks buttons in the window tree, and text() draws the resulting state. The review
// panel is looked up anew through ProofreadingPanel::current() each time, because a new check from
// the editor replaces it.
class TerminalDemo {
 public:
  TerminalDemo(int input, int output) : input_(input), output_(output) {}

  int run() {
    loop_.run(input_, output_, [this] { demo_.present(); });
    // The panel sits in a static slot and would outlast this object's editor, so it is closed
    // here, which also stops its worker.
    if (ProofreadingPanel* panel = ProofreadingPanel::current())
      ui::close(panel->window());
    return 0;
  }

 private:
  // Sorts input by kind, then by modifier. Control is tested before the other keys, so a Ctrl
  // combination is not typed as a letter, and Ctrl with an arrow does not move the caret.
  void take(const platform::TerminalInput& input) {
    using Kind = platform::TerminalInput::Kind;
    if (input.kind == Kind::interrupt)
      return loop_.stop();
    if (input.kind == Kind::text)
      return demo_.typeText(unicode::string(input.text));
    if (input.kind != Kind::key)
      return;
    if (control(input))
      return command(input.keyCode);
    namespace key = platform::key;
    const bool shift = (input.flags & platform::modifier::shift) != 0;
    switch (input.keyCode) {
      case key::leftArrow:
        return demo_.moveCaret(-1, shift);
      case key::rightArrow:
        return demo_.moveCaret(1, shift);
      case key::delete_:
        return demo_.deleteBackward();
      case key::upArrow:
      case key::downArrow:
        return choose(input.keyCode == key::upArrow ? -1 : 1);
      case key::return_:
      case key::keypadEnter:
        // Buttons are found by their visible title, so this string must match the one the panel
        // gives its button.
        return press(panelWindow(), "선택한 제안 적용");
      case key::escape:
        if (ui::Node* panel = panelWindow())
          ui::close(*panel);
        return;
      default:
        break;
    }
    // Other keys are read through the US layout. Results starting below 0x20 or with 0x7F are
    // control characters and are dropped, so a key that gives a tab (0x09) inserts nothing.
    if (std::optional<std::u16string> typed =
            platform::KeyboardLayout::usANSI().translate(input.keyCode, shift, false);
        typed && !typed->empty() && typed->front() >= 0x20 && typed->front() != 0x7F)
      demo_.typeText(unicode::string(*typed));
  }

  // The four letters handled here click buttons; the rest are looked up in the editor's menu. A
  // menu item using e, p, r or x would not be reached from the terminal.
  void command(std::uint16_t keyCode) {
    namespace key = platform::key;
    switch (keyCode) {
      case key::e:
        return press(&demo_.window(), "선택한 글 검사");
      case key::p:
        return press(panelWindow(), "이 단어 보호");
      case key::r:
        return press(panelWindow(), "다시 검사");
      case key::x:
        return press(panelWindow(), "검사 취소");
      default:
        break;
    }
    // Shift is left out of the translation, so Ctrl+Shift+Z acts as Ctrl+Z. That gives "z", which
    // matches the item in the editing submenu, and choosing it runs undo().
    std::optional<std::u16string> letter =
        platform::KeyboardLayout::usANSI().translate(keyCode, false, false);
    if (letter && !letter->empty())
      if (platform::MenuItem* item = menuItemFor(demo_.mainMenu(), unicode::string(*letter)))
        item->choose();
  }

  static ui::Node* panelWindow() {
    ProofreadingPanel* panel = ProofreadingPanel::current();
    return panel ? &panel->window() : nullptr;
  }

  // Does nothing when no window is given or no button has this title, so the panel's keys are
  // harmless while it is closed.
  static void press(ui::Node* window, std::string_view title) {
    if (ui::Node* button = window ? ui::findText(*window, title, ui::Kind::button) : nullptr)
      ui::click(*button);
  }

  static void choose(int step) {
    ui::Node* window = panelWindow();
    ui::Node* choices = window ? ui::find(*window, "proofreading-choices") : nullptr;
    // An empty list is refused first because clamp needs its upper bound, the last index, to be at
    // least 0.
    if (choices == nullptr || choices->choice().items.empty())
      return;
    const int last = static_cast<int>(choices->choice().items.size()) - 1;
    // The choice stops at the ends and does not wrap: with three items and item 2 chosen, a step
    // of 1 stays at 2.
    ui::select(*choices, std::clamp(choices->choice().selected + step, 0, last));
  }

  // Waiting keys and a running check are both tested, since a key held back may start another
  // check, as Ctrl+P does.
  void tick() {
    // At the end of input the demonstration ends once every key was taken and no check is left.
    if (loop_.ended() && !loop_.keysWaiting() && !checking())
      loop_.stop();
  }

  std::string text() { return terminalText(demo_) + std::string(kKeys) + "\n"; }

  int input_;
  int output_;
  ProofreadingDemo demo_;
  // Declared after demo_, the loop is built once the editor exists and destroyed before it, so its
  // hooks do not meet a missing editor.
  TerminalLoop loop_{
      {.take = [this](const platform::TerminalInput& input) { take(input); },
       .waits = [](const platform::TerminalInput& input) { return checking() && reviews(input); },
       .text = [this] { return std::optional<std::string>(text()); },
       .tick = [this] { tick(); }}};
};

}  // namespace

std::string terminalText(ProofreadingDemo& demo) {
  const std::u16string units = unicode::to_utf16(demo.textView().text);
  const TextRange selected = demo.selectedRange();
  // Cuts by UTF-16 units, the measure of the selection, and converts each piece back.
  auto part = [&](std::size_t from, std::size_t to) {
    return unicode::string(std::u16string_view(units).substr(from, to - from));
  };
  // In "abcd" the selection {1, 2} is drawn as "a⟦bc⟧d", and a caret at 1 as "a│bcd".
  std::string text = demo.window().text + "\n" + part(0, selected.location) +
                     (selected.length == 0 ? "│" : "⟦" + part(selected.location, selected.end()) + "⟧") +
                     part(selected.end(), units.size()) + "\n";
  ProofreadingPanel* panel = ProofreadingPanel::current();
  if (panel == nullptr)
    return text;
  ui::Node& window = panel->window();
  // These lookups are dereferenced directly, so the identifiers must stay the same as those set in
  // ProofreadingPanel::build().
  text += "── " + window.text + "\n" + ui::find(window, "proofreading-status")->text + "\n";
  const ui::Choice& choices = ui::find(window, "proofreading-choices")->choice();
  for (std::size_t item = 0; item < choices.items.size(); ++item)
    text += (static_cast<int>(item) == choices.selected ? "  ▸ " : "    ") + choices.items[item].title + "\n";
  if (const std::string& reason = ui::find(window, "proofreading-reason")->text; !reason.empty())
    text += reason + "\n";
  return text;
}

std::optional<int> runProofreadingDemoOption(const std::vector<std::string>& arguments,
                                             int input,
                                             int output) {
  const bool asked = std::find(arguments.begin(), arguments.end(), "--proofreading-demo") != arguments.end();
  // Anything but a true value in the bundle, a missing key included, counts as not asked for. The
  // argument is enough without the key.
  if (!asked && platform::mainBundle().boolean("GareumProofreadingDemo") != true)
    return std::nullopt;
  return TerminalDemo(input, output).run();
}

}  // namespace gareum::app
