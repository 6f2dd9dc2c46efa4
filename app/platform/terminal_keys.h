// What the terminal host makes of the bytes a terminal sends: key presses with their US key codes and
// modifiers, stand-ins for the keys a terminal cannot deliver, text that no key types, and Ctrl+C.
//
// Keys a terminal delivers as bytes:
//   printable ASCII           the US key that types it, with Shift where it needs it
//   Return (CR or LF), Tab, Delete (DEL or BS), Escape (alone)
//   Ctrl+A … Ctrl+Z           the letter key with Control (but Ctrl+C, and the Tab, Return and BS bytes)
//   ESC [ … / ESC O …         arrows, Home, End, Page Up/Down, Forward Delete, Insert (as Help),
//                             F1–F12, Shift+Tab; xterm modifier parameters (;2 Shift, ;3 Option,
//                             ;5 Control, ;9 Command, and their sums) carried over
//   ESC followed by a key     Option with that key (the terminal's Alt or Meta prefix)
//   UTF-8 beyond ASCII        text no US key types (the terminal's own input method, or a paste
//                             the terminal did not mark), delivered as a key event posted by software
//   ESC [200~ … ESC [201~     a paste the terminal marked (bracketed paste): its text, line breaks
//                             (CR, CRLF or LF) as '\n', whatever bytes it holds
//
// Stand-ins for what a terminal cannot deliver:
//   Ctrl+Space  (NUL)         Right Command tapped alone (the default switch gesture)
//   Ctrl+\      (FS)          Left Shift tapped alone
//   Ctrl+^      (RS)          Right Shift tapped alone
//   Ctrl+_ / Ctrl+/ (US)      Right Option tapped alone
//   Ctrl+]      (GS)          Caps Lock pressed: its lock turns on or off
//   Alt+Space   (ESC Space)   Shift+Space
//   Ctrl+G      (BEL)         a click on the input method's icon: its input menu opens
//   Ctrl+C      (ETX)         ends the terminal host
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::platform {

struct TerminalInput {
  enum class Kind {
    key,        // a key press: keyCode with flags
    tap,        // the modifier key keyCode pressed and released alone
    capsLock,   // the Caps Lock key pressed
    menu,       // the input menu asked for
    text,       // text that no key types
    paste,      // text the terminal marked as pasted
    interrupt,  // Ctrl+C
  };
  Kind kind = Kind::key;
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  std::u16string text;
  bool operator==(const TerminalInput&) const = default;
};

// Decodes `bytes` from the start; `used` tells how many were decoded. A sequence cut off at the end is
// left for the next read, unless `final` (nothing more is coming soon): then a lone ESC is the Escape
// key. Sequences that name no key are dropped. A marked paste whose end mark has not come is left
// whole for the next read; when `final`, what came of it is the paste.
std::vector<TerminalInput> decodeTerminalInput(std::string_view bytes, bool final, std::size_t& used);

// The same, read by read: the bytes a read leaves are kept for the next one, and a marked paste comes
// in pieces as it arrives (one piece a read), up to its end mark.
class TerminalDecoder {
 public:
  // Decodes `bytes` after what was kept into `inputs` (emptied first, its room kept); `final` as above.
  // The tail of an open paste that may begin its end mark or a character stays kept even then.
  void decode(std::string_view bytes, bool final, std::vector<TerminalInput>& inputs);
  // Ends the open paste where it is, without its end mark: what was kept of it is its last piece.
  void endPaste(std::vector<TerminalInput>& inputs);
  // Whether a paste's end mark is awaited.
  bool pasting() const { return pasting_; }
  // Whether bytes are kept for the next read.
  bool keeps() const { return !kept_.empty(); }

 private:
  std::string kept_;
  bool pasting_ = false;
};

// The keys to press on a terminal for what it cannot deliver, as the table above names them: a
// modifier key tapped alone (none for a key without a stand-in), Caps Lock, Shift+Space and the menu.
std::optional<std::string_view> tapStandIn(std::uint16_t keyCode);
inline constexpr std::string_view capsLockStandIn = "Ctrl+]";
inline constexpr std::string_view shiftSpaceStandIn = "Alt+Space";
inline constexpr std::string_view menuStandIn = "Ctrl+G";

}  // namespace gareum::platform
