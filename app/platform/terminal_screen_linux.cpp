// The terminal screen on a Linux terminal: termios raw mode and a watch of the input descriptor.
#include "platform/terminal_screen.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io.h"
#include "platform/main_queue.h"

namespace gareum::platform {

struct RawTerminalMode::Saved {
  termios mode{};
};

RawTerminalMode::RawTerminalMode(int descriptor) : descriptor_(descriptor) {
  termios mode{};
  if (::tcgetattr(descriptor, &mode) != 0)
    return;
  saved_ = std::make_unique<Saved>(Saved{mode});
  mode.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INPCK | ISTRIP | IXON));
  mode.c_cflag |= CS8;
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(descriptor, TCSANOW, &mode);
}

RawTerminalMode::~RawTerminalMode() {
  if (saved_)
    ::tcsetattr(descriptor_, TCSANOW, &saved_->mode);
}

struct TerminalScreen::State {
  explicit State(TerminalScreenOptions given) : options(given), raw(given.input) {}

  TerminalScreenOptions options;
  RawTerminalMode raw;
  Keys keys;
  std::function<void()> ended;
  bool tty = false;
  std::string pending;
  WorkItem watch;
  WorkItem escapeTimer;

  void read() {
    char buffer[4096];
    ssize_t count = ::read(options.input, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
      return;
    escapeTimer.cancel();
    if (count <= 0) {
      watch.cancel();
      decode(true);
      pending.clear();
      if (ended)
        ended();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    decode(!raw.active());
    if (!pending.empty())
      escapeTimer = mainQueue().after(options.escapeDelay, [this] { decode(true); });
  }

  void decode(bool final) {
    std::size_t used = 0;
    std::vector<TerminalInput> inputs = decodeTerminalInput(pending, final, used);
    pending.erase(0, used);
    if (!inputs.empty())
      keys(std::move(inputs));
  }
};

TerminalScreen::TerminalScreen(TerminalScreenOptions options, Keys keys, std::function<void()> ended)
    : state_(std::make_unique<State>(options)) {
  state_->keys = std::move(keys);
  state_->ended = std::move(ended);
  state_->tty = ::isatty(options.output) == 1;
  state_->watch = mainQueue().watchReadable(options.input, [state = state_.get()] { state->read(); });
}

TerminalScreen::~TerminalScreen() {
  state_->watch.cancel();
  state_->escapeTimer.cancel();
}

void TerminalScreen::draw(std::string_view text) {
  std::string screen = state_->tty ? "\x1b[H\x1b[2J" : "";
  screen += text;
  if (!state_->tty)
    screen += '\n';
  io::write_all(state_->options.output, screen);
}

}  // namespace gareum::platform
