// The terminal host: the input-method server of this machine. The terminal the program is attached to
// becomes the client document, a line editor drawn with the marked text underlined and, in a status
// line under it, the text of the panels shown (the candidate panel's hints and notices). Keys read in
// raw mode become key events (terminal_keys.h lists them and the stand-ins for keys a terminal cannot
// deliver) that pass the session's event taps and then go to the controller; keys it does not consume
// are edited by the line editor. Ctrl+C or the end of input ends it cleanly.
#pragma once

#include <functional>
#include <string>

#include "platform/input_method.h"

namespace gareum::platform {

struct TerminalHostOptions {
  int input = 0;   // the terminal (or any input) the keys come from
  int output = 1;  // where the line editor is drawn
  // The server's connection name and the input method's bundle identifier; empty: from the main
  // bundle's Info.plist (InputMethodConnectionName, CFBundleIdentifier).
  std::string connectionName;
  std::string bundleIdentifier;
  // The bundle identifier of the application the document belongs to.
  std::string documentBundleIdentifier = "org.gareum.TerminalHost";
  std::string prompt = "가름> ";
  // How long a lone ESC waits for the rest of an escape sequence before it is the Escape key.
  double escapeDelay = 0.05;
  // Called once when the host ends, after the composition was committed and the document deactivated,
  // before the terminal is restored: the application saves everything here.
  std::function<void()> shutdown;
};

// Runs the input method on the terminal until Ctrl+C, the end of input, SIGTERM or SIGHUP, running the
// main queue on the calling thread, and puts the terminal back as it was. Returns 0 when it ended
// cleanly, 1 when the main bundle names no connection or bundle identifier and the options give none.
int runTerminalHost(ControllerFactory factory, TerminalHostOptions options = {});

// Display columns of a text in a terminal: 2 for wide (East Asian) characters, 0 for combining ones.
int terminalColumns(std::u16string_view text);

}  // namespace gareum::platform
