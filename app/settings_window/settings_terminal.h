// The settings window on a terminal: its tree written out, each line read as something a user does to
// it (a click, a choice, a field's text, a key to record), and its alerts and file panels answered by
// the next line.
#pragma once

#include <signal.h>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_monitor.h"
#include "platform/main_queue.h"
#include "settings_window/settings_neighbours.h"

namespace gareum::ui {
struct Node;
}

namespace gareum::app {

class TerminalSettings : public SettingsWindowServices {
 public:
  // Reads lines from `input` and writes to `out`; both outlive this object.
  TerminalSettings(int input, std::ostream& out) : input_(input), out_(out) {}

  // Takes the regular activation policy, opens the page named exactly by `tab` (else the first) and
  // writes the trees of the windows on screen, then takes the lines of the input, each acting on the
  // front window that has what it names, after which the trees are written again. A control is named
  // by its identifier, the text on it (a field's placeholder), its accessibility label, or, when it
  // has none of these but the identifier, the text beside it in its row (a switch's title):
  //   <name>            clicks the button, check box or disclosure group, or chooses the segment or
  //                     menu item with that title: the first such control in the window's order;
  //   <name> = <title>  chooses the item with that title in the menu or segmented control;
  //   <name>: <text>    sets the text of the field ("\n" breaks the line of a text view);
  //   a field's name    takes the next line as its text, always, also when the field cannot take it
  //                     now; a secure field's with echo off when the input is a terminal, and never
  //                     written back;
  // after a recorder row's button, the next key pressed is recorded (on a terminal, read as it is
  // pressed; otherwise the next line names it, such as "⌥F5"). A line that names nothing usable gets an
  // error saying why, with the nearest names on screen, and the trees are not written after it. The
  // end of the input, or Ctrl+C, closes the settings window; its closing ends the run. 0.
  int run(std::optional<std::string_view> tab);

  // The alert and its numbered buttons; the answer is a button's number or title, given before this
  // returns. Anything else and the end of the input answer with the last button, the one that cancels.
  void alert(const std::string& message,
             const std::string& informativeText,
             const std::vector<std::string>& buttons,
             std::function<void(int button)> answered) override;
  // The panel's message and prompt; the answer is a path, which must be one the panel could choose
  // (an absolute path of an existing folder, for a folder panel): else the reason is written and
  // another asked for. An empty line or the end of the input cancels. Answered before this returns.
  void open(const ui::FilePanel& panel, PathAnswer answered) override;
  void save(const ui::FilePanel& panel, PathAnswer answered) override;
  void reload() override;

  // The key a label such as "F5", "⌥F5" or "⌃⇧K" names: the modifier symbols ⌃⌥⇧⌘ in any order, then
  // a key's label as the recorder shows it (letters and names in either case). None for anything else.
  static std::optional<platform::MonitoredKey> keyNamed(std::string_view label);

 private:
  // The next whole line; reads more, waiting for it, only when `wait`. None at the end of the input.
  std::optional<std::string> line(bool wait);
  bool readMore();
  void readable();
  // Takes the next whole line, or closes the window at the end of the input.
  void step();
  // The next line as the answer to a question; when the typed Return was not shown, a line break.
  std::optional<std::string> answerLine(bool hidden = false);
  // What one line does; a line that names nothing usable writes why.
  void act(const std::string& line);
  // Writes why the line could not be used; no tree follows it.
  void fail(const std::string& message);
  void chooseIn(ui::Node& choice, const std::string& called, const std::string& title);
  void typeInto(ui::Node& field, const std::string& called, std::string text);
  // Takes the next line as the field's text.
  void askFor(ui::Node& field, const std::string& called);
  // After a recorder started (more than `monitors` key monitors): the next key, read as pressed on a
  // terminal, else named by a line, until the recorder takes one.
  void recordKey(std::size_t monitors);
  // The next key pressed on the terminal, which is in raw mode; none at the end of the input or Ctrl+C.
  std::optional<platform::MonitoredKey> pressedKey();
  std::optional<std::filesystem::path> path(const ui::FilePanel& panel, std::string_view kind);
  void showTree();
  void interrupted();

  int input_;
  std::ostream& out_;
  std::string pending_;
  bool ended_ = false;
  bool stepping_ = false;
  bool failed_ = false;  // the line taken now could not be used
  platform::WorkItem watch_;
  platform::WorkItem next_;
  platform::WorkItem interrupt_;
  int signals_[2] = {-1, -1};  // Ctrl+C's SIGINT, noted by its handler
  struct sigaction previous_ {};
};

}  // namespace gareum::app
