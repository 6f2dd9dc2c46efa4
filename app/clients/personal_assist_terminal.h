// The personal-expressions panel as a stand-alone program on a terminal: the panel drawn as text,
// keys typed into its search field.
#pragma once

#include <string>

#include "clients/personal_assist_panel.h"

namespace gareum::app {

// The panel as the terminal shows it: title, search text, the rows around the selected one, the
// status line and the keys.
std::string terminalText(PersonalAssistPanel& panel);

// What `Gareum --personal-expressions` runs: opens the stand-alone panel, draws it on `output` after
// every change and feeds it the keys read from `input` (raw mode on a terminal) until the panel closes:
// Escape or Ctrl+C closes it, and so does the end of input once the panel has its answers. Text goes
// to the search field; Backspace, ↑↓ and Return act there; Ctrl+A registers the search text as a new
// expression and Ctrl+D deletes the selected one. Returns 0 when the main loop ended.
int runPersonalExpressions(int input = 0, int output = 1);

}  // namespace gareum::app
