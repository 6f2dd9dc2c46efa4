// Checks of a terminal overlay's screen at a given size: that it fits the terminal, and what it shows
// in reverse video (the focus); and a walk with Tab over every control of a window on the terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/terminal_window.h"
#include "platform/key_codes.h"
#include "platform/terminal_page.h"
#include "ui/controls.h"

namespace gareum::app::terminal_check {

// The screen's lines take at most `rows` rows of `columns` columns: none would wrap on the terminal.
inline void expectFits(const std::string& screen, int columns, int rows) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    std::size_t end = screen.find('\n', at);
    lines.push_back(screen.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  EXPECT_LE(static_cast<int>(lines.size()), rows) << screen;
  for (const std::string& line : lines)
    EXPECT_LE(platform::styledColumns(line), columns) << line;
}

// The text the screen shows in reverse video, its line breaks and spaces left out.
inline std::string reversedText(const std::string& screen) {
  std::string shown;
  bool reversed = false;
  for (std::size_t at = 0; at < screen.size(); ++at) {
    if (screen[at] == '\x1b') {
      std::size_t end = screen.find('m', at);
      std::string sequence = screen.substr(at, end - at + 1);
      if (sequence == "\x1b[7m")
        reversed = true;
      else if (sequence == "\x1b[0m")
        reversed = false;
      at = end;
      continue;
    }
    if (reversed && screen[at] != '\n' && screen[at] != ' ')
      shown += screen[at];
  }
  return shown;
}

inline std::string withoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Whether a person could put the focus on the node: a control in use.
inline bool focusable(const ui::Node& node) {
  switch (node.kind) {
    case ui::Kind::button:
    case ui::Kind::checkBox:
    case ui::Kind::popUp:
    case ui::Kind::segmented:
    case ui::Kind::radioGroup:
    case ui::Kind::textField:
    case ui::Kind::searchField:
    case ui::Kind::secureField:
    case ui::Kind::disclosure:
    case ui::Kind::table:
    case ui::Kind::tabView:
      return ui::usable(node);
    case ui::Kind::textView:
      return node.field().editable && ui::usable(node);
    default:
      return false;
  }
}

// Tab goes over every control of `window` in use, and each, once focused, is on the screen of the
// size in reverse video (a button or a check box with its title), on a screen that fits.
inline void expectEveryControlHighlighted(TerminalWindow& overlay, ui::Node& window, int columns, int rows) {
  std::vector<const ui::Node*> controls;
  ui::forEach(window, [&](ui::Node& each) {
    if (focusable(each))
      controls.push_back(&each);
  });
  ASSERT_FALSE(controls.empty());
  std::vector<const ui::Node*> visited;
  for (std::size_t step = 0; step < controls.size(); ++step) {
    const ui::Node* focus = overlay.focused();
    ASSERT_NE(focus, nullptr);
    visited.push_back(focus);
    const std::string screen = overlay.screen(columns, rows);
    expectFits(screen, columns, rows);
    const std::string highlighted = reversedText(screen);
    EXPECT_FALSE(highlighted.empty()) << columns << "×" << rows << " " << focus->text << focus->label << "\n"
                                      << screen;
    if (focus->kind == ui::Kind::button || focus->kind == ui::Kind::checkBox) {
      EXPECT_NE(highlighted.find(withoutSpaces(focus->text)), std::string::npos)
          << columns << "×" << rows << " " << focus->text << "\n"
          << screen;
    }
    overlay.take({platform::TerminalInput::Kind::key, platform::key::tab, 0, {}});
  }
  std::sort(controls.begin(), controls.end());
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, controls) << columns << "×" << rows;
}

}  // namespace gareum::app::terminal_check
