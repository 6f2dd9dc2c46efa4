// Serving input on the terminal host: what the input menu and the shell open (its groups, the review
// panels, the first-run guide, the settings and the other windows) comes on the terminal in front of
// the line, and the host gets the application's status line.
#pragma once

#include <string>

#include "input/input_controller.h"
#include "platform/terminal_host.h"

namespace gareum::app {

// Routes the menu's pop-ups and the windows that `controllers` and the shell open to the terminal host,
// fills `options` with the idle status line, and has its shutdown close a first-run guide still shown
// before it runs. Call once, after the core is built and `options.shutdown` is set, before the host
// runs.
void serveOnTerminal(ControllerShell& controllers, platform::TerminalHostOptions& options);

// The status line while no panel shows anything: the switch key's stand-ins for the enabled switch
// gestures while `switched` is false, then the menu key and the key that quits. Where that is wider
// than `columns`, only the first switch key is named, and then none, so that the way out stays shown.
std::string terminalIdleStatus(bool switched, int columns);

}  // namespace gareum::app
