// The terminal host: the input-method server of this machine. The terminal the program is attached to
// becomes the client document, a line editor drawn with the marked text underlined and, in a status
// line under it, the text of the panels shown (the candidate panel's hints and notices). Keys read in
// raw mode become key events (terminal_keys.h lists them and the stand-ins for keys a terminal cannot
// deliver) that pass the session's event taps and then go to the controller; keys it does not consume
// are edited by the line editor, Shift+←→ selecting on the line. The menu key shows the controller's
// input menu, and the windows its actions open take the terminal over the line until they close (the
// alternate screen). The terminal is asked to mark pastes: a marked paste goes into the line as its
// text, as a paste goes into a document, without passing the input method. What the application puts
// on the general pasteboard also goes to the terminal's clipboard; what it asks to open is not opened,
// and the status line says what it was. Ctrl+C or the end of input ends it cleanly.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_method.h"
#include "platform/terminal_keys.h"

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
  // How long a paste whose end mark has not come waits for more of it before it ends there.
  double pasteDelay = 1.0;
  // Called once when the host ends, after the composition was committed and the document deactivated,
  // before the terminal is restored: the application saves everything here.
  std::function<void()> shutdown;
  // The status line while no panel shows anything, asked at every drawing with the columns it has;
  // "Ctrl+C: quit" without it.
  std::function<std::string(int columns)> idleStatus;
};

// What the terminal host shows in place of the line, taking the keys while it is in front: the input
// menu, a window. Main queue only.
class TerminalOverlay {
 public:
  virtual ~TerminalOverlay() = default;
  // Whether it is still open; a closed one is taken away, and what lies under it (another one, or the
  // line) comes back.
  virtual bool isOpen() = 0;
  // Its screen for a terminal `columns` wide and `rows` high: lines separated by '\n', with SGR styles.
  virtual std::string screen(int columns, int rows) = 0;
  virtual void take(const TerminalInput& input) = 0;
  // Whether `input` has to wait because what it would act on is not there yet (a request in flight);
  // it is offered again a moment later.
  virtual bool holds(const TerminalInput& input) {
    (void)input;
    return false;
  }
};

// Shows `overlay` in front, on the terminal host that runs now; false, and nothing shown, when none runs.
bool presentOnTerminal(std::shared_ptr<TerminalOverlay> overlay);

// Runs the input method on the terminal until Ctrl+C, the end of input, SIGTERM or SIGHUP, running the
// main queue on the calling thread, and puts the terminal back as it was. Returns 0 when it ended
// cleanly, 1 when the main bundle names no connection or bundle identifier and the options give none.
int runTerminalHost(ControllerFactory factory, TerminalHostOptions options = {});

// Display columns of a text in a terminal: 2 for wide (East Asian) characters, 0 for combining ones.
int terminalColumns(std::u16string_view text);

}  // namespace gareum::platform
