// The terminal screen on a Linux terminal: termios raw mode and a watch of the input descriptor.
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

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

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

struct TerminalSignals::State {
  std::vector<std::pair<int, struct sigaction>> previous;
  WorkItem watch;
};

TerminalSignals::TerminalSignals(std::function<void()> caught) : state_(std::make_unique<State>()) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  state_->watch = mainQueue().watchReadable(signalPipe[0], [caught = std::move(caught)] {
    char drained[16];
    bool any = false;
    while (::read(signalPipe[0], drained, sizeof drained) > 0)
      any = true;
    if (any)
      caught();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction previous {};
    ::sigaction(number, &action, &previous);
    state_->previous.emplace_back(number, previous);
  }
}

TerminalSignals::~TerminalSignals() {
  for (auto& [number, previous] : state_->previous)
    ::sigaction(number, &previous, nullptr);
  state_->watch.cancel();
  for (int& end : signalPipe)
    if (end >= 0) {
      ::close(end);
      end = -1;
    }
}

struct TerminalScreen::State {
  explicit State(TerminalScreenOptions given) : options(given), raw(given.input) {}

  TerminalScreenOptions options;
  RawTerminalMode raw;
  std::unique_ptr<TerminalSignals> signals;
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
  state_->signals = std::make_unique<TerminalSignals>([state = state_.get()] {
    state->keys({TerminalInput{TerminalInput::Kind::interrupt, 0, 0, {}}});
  });
}

TerminalScreen::~TerminalScreen() {
  state_->signals.reset();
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
