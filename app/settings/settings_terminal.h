// The settings window on a terminal: its tree written out, each line read as a click, and its alerts
// and file panels answered by the next line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_queue.h"
#include "settings/settings_neighbours.h"

namespace gareum::app {

class TerminalSettings : public SettingsWindowServices {
 public:
  // Reads lines from `input` and writes to `out`; both outlive this object.
  TerminalSettings(int input, std::ostream& out) : input_(input), out_(out) {}

  // Takes the regular activation policy, opens the page named exactly by `tab` (else the first) and
  // writes the trees of the windows on screen, then takes the lines of the input: each names a control
  // to click, by its identifier or its text, in the front window that has one, after which the trees
  // are written again. The end of the input closes the settings window; its closing ends the run. 0.
  int run(std::optional<std::string_view> tab);

  // The alert and its numbered buttons; the answer is a button's number or title. Anything else and
  // the end of the input answer with the last button, the one that cancels.
  int alert(const std::string& message,
            const std::string& informativeText,
            const std::vector<std::string>& buttons) override;
  // The panel's message and prompt; the answer is a path. An empty line or the end of the input
  // cancels.
  std::optional<std::filesystem::path> open(const ui::FilePanel& panel) override;
  std::optional<std::filesystem::path> save(const ui::FilePanel& panel) override;
  void reload() override;

 private:
  // The next whole line; reads more, waiting for it, only when `wait`. None at the end of the input.
  std::optional<std::string> line(bool wait);
  bool readMore();
  void readable();
  // Clicks the next whole line's control, or closes the window at the end of the input.
  void step();
  void click(const std::string& name);
  std::optional<std::filesystem::path> path(const ui::FilePanel& panel, std::string_view kind);
  void showTree();

  int input_;
  std::ostream& out_;
  std::string pending_;
  bool ended_ = false;
  bool stepping_ = false;
  platform::WorkItem watch_;
  platform::WorkItem next_;
};

}  // namespace gareum::app
