// A terminal that a stand-alone window is shown on as text: raw mode while it is open, the keys read
// from it on the main queue, and whole screens drawn on it; and the parts of that the terminal host
// shares: the modes a program sets on its terminal, its signals, the reading of its keys and pastes,
// and its clipboard.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"

namespace gareum::platform {

// A terminal's raw mode while it lives: bytes as typed, no echo, no line editing, no signal keys; the
// mode it had comes back at the end, also when the program stops on a fatal error. A descriptor that
// is no terminal is left alone.
class RawTerminalMode {
 public:
  explicit RawTerminalMode(int descriptor);
  ~RawTerminalMode();
  RawTerminalMode(const RawTerminalMode&) = delete;
  RawTerminalMode& operator=(const RawTerminalMode&) = delete;

  // Whether the descriptor is a terminal now in raw mode.
  bool active() const { return saved_ != nullptr; }

 private:
  struct Saved;
  int descriptor_;
  std::unique_ptr<Saved> saved_;
};

// While it lives, the terminal at `output` marks what is pasted into it (bracketed paste: a paste comes
// between ESC [200~ and ESC [201~); the marking stops at the end, also when the program stops on a
// fatal error. Nothing is asked of a descriptor that is no terminal, which a terminal then had not
// been asked either.
class PasteMarking {
 public:
  explicit PasteMarking(int output);
  ~PasteMarking();
  PasteMarking(const PasteMarking&) = delete;
  PasteMarking& operator=(const PasteMarking&) = delete;

 private:
  int output_ = -1;
};

// The bytes that put `text` on a terminal's clipboard: OSC 52 (ESC ] 52 ; c ; base64 BEL), which
// tmux (with set-clipboard on) and most terminals take.
std::string clipboardSequence(std::string_view text);

// While it lives, every text put on this process's general pasteboard also goes to the clipboard of
// the terminal at `output`, written on the main queue between drawings. Nothing goes to a descriptor
// that is no terminal.
class TerminalClipboard {
 public:
  explicit TerminalClipboard(int output);
  ~TerminalClipboard();
  TerminalClipboard(const TerminalClipboard&) = delete;
  TerminalClipboard& operator=(const TerminalClipboard&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A terminal's input read on the main queue, read by read, and decoded: a key's sequence cut off at
// the end of a read waits for the next read (a lone ESC for the escape delay, when `waitsForEscape`;
// else it is decoded as it is), a marked paste for its end mark. A paste whose end mark does not come
// ends once nothing more of it arrived for the paste delay, so that what is typed after a torn paste
// is keys again.
class TerminalReader {
 public:
  // Gets what a read decoded; the list is the reader's, its room kept for the next read.
  using Decoded = std::function<void(std::vector<TerminalInput>& inputs)>;

  TerminalReader(int input, double escapeDelay, double pasteDelay, bool waitsForEscape, Decoded decoded);
  ~TerminalReader();
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  // Reads once and hands on what it decoded; false at the end of the input (or when it fails).
  bool read();
  // The input ended: what was kept is decoded as it is, an open paste ended where it is.
  void end();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// While it lives, SIGTERM, SIGHUP and SIGINT no longer end the process: each is told on the main queue
// instead, so that the program can put its terminal back and end as it would after Ctrl+C. The
// handlers there were come back at the end. One lives at a time.
class TerminalSignals {
 public:
  explicit TerminalSignals(std::function<void()> caught);
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct TerminalScreenOptions {
  int input = 0;   // the terminal (or any input) the keys come from
  int output = 1;  // where the screen is drawn
  // How long a lone ESC waits for the rest of an escape sequence before it is the Escape key.
  double escapeDelay = 0.05;
  // How long a paste whose end mark has not come waits for more of it before it ends there.
  double pasteDelay = 1.0;
};

// Main queue only. While it lives the terminal marks pastes and takes the general pasteboard's texts
// on its clipboard. Reads start at once; the caller runs the main queue.
class TerminalScreen {
 public:
  using Keys = std::function<void(std::vector<TerminalInput> inputs)>;

  // `keys` gets what each read decoded (a pipe's input is decoded as it comes, with no wait for ESC; a
  // paste comes as text), and Ctrl+C (an interrupt) also for SIGTERM, SIGHUP and SIGINT; `ended` is
  // called once at the end of input.
  TerminalScreen(TerminalScreenOptions options, Keys keys, std::function<void()> ended);
  // Stops reading and puts the terminal back as it was.
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // On a terminal, clears it and draws `text` from the top; elsewhere writes `text` and a line feed.
  void draw(std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gareum::platform
