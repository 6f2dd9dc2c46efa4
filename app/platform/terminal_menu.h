// A menu on the terminal host: its rows as a list in front of the line, each with the key that runs
// it (1–9, then a–z), check marks, disabled rows dim and marked; ↑↓ move, Return or a row's key runs
// the row's action, Esc closes it.
#pragma once

#include <memory>

#include "platform/menu.h"
#include "platform/terminal_host.h"

namespace gareum::platform {

// The text a menu of no title is shown under.
inline constexpr std::string_view terminalMenuTitle = "입력 메뉴";

// The overlay of `menu`. Choosing a row closes it first, then runs the row's action (so that what the
// action opens comes in front); a row with a submenu opens the submenu instead.
std::shared_ptr<TerminalOverlay> terminalMenu(std::shared_ptr<Menu> menu);

}  // namespace gareum::platform
