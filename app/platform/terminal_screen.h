// A terminal that a stand-alone window is shown on as text: raw mode while it is open, the keys read
// from it on the main queue, and whole screens drawn on it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"

namespace gareum::platform {

// A terminal's raw mode while it lives: bytes as typed, no echo, no line editing, no signal keys; the
// mode it had comes back at the end. A descriptor that is no terminal is left alone.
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
};

// Main queue only. Reads start at once; the caller runs the main queue.
class TerminalScreen {
 public:
  using Keys = std::function<void(std::vector<TerminalInput> inputs)>;

  // `keys` gets what each read decoded (a pipe's input is decoded as it comes, with no wait for ESC),
  // and Ctrl+C (an interrupt) also for SIGTERM, SIGHUP and SIGINT; `ended` is called once at the end
  // of input.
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
