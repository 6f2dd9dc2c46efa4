// The terminal screen on a Linux terminal: termios raw mode, the paste marking, both put back by a
// fatal stop too, and a watch of the input descriptor.
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io.h"
#include "platform/fatal_error.h"
#include "platform/main_queue.h"
#include "platform/pasteboard.h"

namespace gareum::platform {
namespace {

// Every change made to a terminal here is entered in one shared list, so that either the object
// that made it or a fatal stop can undo it. Input runs from the watch on the descriptor through
// the reader, which decodes it, to the caller's `keys`; a caught signal crosses a pipe to the main
// queue and reaches `keys` as an interrupt. Drawings and clipboard texts are both written on the
// main queue, so neither lands inside the other. Of the screen's parts, those that call back into
// it are stopped before the terminal's modes are put back.
constexpr std::string_view kMarkPastes = "\x1b[?2004h";
constexpr std::string_view kStopMarkingPastes = "\x1b[?2004l";

// What the terminal objects alive set on their terminals, put back by a fatal stop before the report
// that was in force stops the process, as each would at its end.
class TerminalRestore final : public FatalErrorReport {
 public:
  struct Entry {
    // Only compared, to find the entry again; it is never dereferenced.
    const void* owner;
    int descriptor;
    std::optional<termios> mode;  // none: the paste marking
  };

  [[noreturn]] void stop(std::string_view message, const std::source_location& place) override {
    FatalErrorReport* next = nullptr;
    {
      // Held only while the entries are put back: the next report does not return, so calling it
      // inside this block would leave the mutex locked.
      std::lock_guard lock(mutex_);
      // Newest first, the order the destructors would take: with raw mode set before the paste
      // marking, the marking stops first and the mode comes back last.
      for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        putBack(*entry);
      next = next_;
    }
    if (next != nullptr)
      next->stop(message, place);
    std::abort();
  }

  void add(Entry entry) {
    std::lock_guard lock(mutex_);
    // The first entry alone installs this report and keeps the one it displaces in `next_`; later
    // entries find it in place.
    if (entries_.empty())
      next_ = installFatalErrorReport(this);
    entries_.push_back(entry);
  }

  // Takes `owner`'s entry away and puts it back now.
  void remove(const void* owner) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [owner](const Entry& entry) { return entry.owner == owner; });
    if (found == entries_.end())
      return;
    // Put back under the lock, before the entry goes, so a fatal stop on another thread finds the
    // entry either still listed or already undone.
    putBack(*found);
    entries_.erase(found);
    // The report that was in force comes back, unless another was installed over this one since.
    if (entries_.empty() && &fatalErrorReport() == this)
      installFatalErrorReport(next_);
  }

 private:
  static void putBack(const Entry& entry) {
    if (entry.mode)
      ::tcsetattr(entry.descriptor, TCSANOW, &*entry.mode);
    else
      io::write_all(entry.descriptor, kStopMarkingPastes);
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  FatalErrorReport* next_ = nullptr;
};

TerminalRestore& terminalRestore() {
  static auto* restore = new TerminalRestore;  // a fatal stop may come while the process ends
  return *restore;
}

}  // namespace

struct RawTerminalMode::Saved {
  termios mode{};
};

RawTerminalMode::RawTerminalMode(int descriptor) : descriptor_(descriptor) {
  termios mode{};
  // Fails for a descriptor that is no terminal: `saved_` stays null, `active()` is false, and the
  // destructor has nothing to undo.
  if (::tcgetattr(descriptor, &mode) != 0)
    return;
  saved_ = std::make_unique<Saved>(Saved{mode});
  // Entered before the terminal changes, so a fatal stop in between still restores it. The entry
  // takes its own copy of `mode`, which the lines below alter.
  terminalRestore().add({this, descriptor, mode});
  // Without ICRNL, Return arrives as a carriage return, distinct from a line feed; without IXON,
  // Ctrl+S and Ctrl+Q arrive as bytes; ISTRIP would cut the eighth bit off UTF-8. The output flags
  // are left alone, so line feeds in a drawing are treated as before.
  mode.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INPCK | ISTRIP | IXON));
  mode.c_cflag |= CS8;
  // With ISIG off, a typed Ctrl+C is a byte for the decoder and raises no SIGINT.
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
  // A read returns as soon as one byte is there, with no timer between bytes.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(descriptor, TCSANOW, &mode);
}

RawTerminalMode::~RawTerminalMode() {
  if (saved_)
    terminalRestore().remove(this);
}

PasteMarking::PasteMarking(int output) {
  if (::isatty(output) != 1)
    return;
  output_ = output;
  terminalRestore().add({this, output, std::nullopt});
  io::write_all(output, kMarkPastes);
}

PasteMarking::~PasteMarking() {
  if (output_ >= 0)
    terminalRestore().remove(this);
}

std::string clipboardSequence(std::string_view text) {
  std::string sequence = "\x1b]52;c;";
  // Whole groups of three bytes at a time, so that only the last piece is padded.
  constexpr std::size_t kPiece = 3 * 4096;
  // Base64 makes 4 characters of 3 bytes, so a full piece of 12288 gives 16384; the extra place is
  // for the NUL that EVP_EncodeBlock adds and leaves out of its result. A text of 12289 bytes
  // gives 16384 + 4 characters, and an empty one just the frame.
  unsigned char encoded[kPiece / 3 * 4 + 1];
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    std::string_view piece = text.substr(at, kPiece);
    int length = ::EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(piece.data()),
                                   static_cast<int>(piece.size()));
    sequence.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  }
  return sequence + '\a';
}

struct TerminalClipboard::State {
  int output;
  std::atomic<bool> open{true};
};

TerminalClipboard::TerminalClipboard(int output) {
  if (::isatty(output) != 1)
    return;
  state_ = std::make_shared<State>(output);
  mirrorGeneralPasteboard([state = state_](std::string_view text) {
    // Encoded now, since `text` is only a view and the write may run later. The shared `state`
    // keeps the flag and descriptor alive for a write still queued when the object is gone.
    auto write = [state, bytes = clipboardSequence(text)] {
      if (state->open.load())
        io::write_all(state->output, bytes);
    };
    // On the main queue, as the drawings are: never in the middle of one.
    if (mainQueue().isCurrent())
      write();
    else
      mainQueue().async(std::move(write));
  });
}

TerminalClipboard::~TerminalClipboard() {
  if (!state_)
    return;
  mirrorGeneralPasteboard(nullptr);
  // Writes already queued see this and do nothing.
  state_->open.store(false);
}

namespace {

// Global because a signal handler is given no context; this is why one TerminalSignals lives at a
// time.
int signalPipe[2] = {-1, -1};

// Runs in the middle of other code, so it does no more than write() and restores the errno that
// code may be about to read. The pipe does not block: when it is full the byte is dropped, and
// those already in it still wake the watch.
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
    // Empties the pipe, so three signals that came before the queue got here make one call of
    // `caught`.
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
  // The old handlers return before the pipe closes; otherwise a late signal would write to a
  // closed or reused descriptor.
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

  // Declared before the members that are initialised from it. Destruction runs the other way, so
  // the clipboard and the marking end before raw mode does.
  TerminalScreenOptions options;
  RawTerminalMode raw;
  PasteMarking pastes{options.output};
  TerminalClipboard clipboard{options.output};
  std::unique_ptr<TerminalSignals> signals;
  std::unique_ptr<TerminalReader> reader;
  Keys keys;
  std::function<void()> ended;
  bool tty = false;
  WorkItem watch;

  void read() {
    if (reader->read())
      return;
    // An input at its end stays readable, so the watch would fire again and again. The reader then
    // hands on what it kept, so the last keys come before `ended`.
    watch.cancel();
    reader->end();
    if (ended)
      ended();
  }

  void decoded(std::vector<TerminalInput>& inputs) {
    if (inputs.empty())
      return;
    // The windows shown here type a paste into their fields as text that no key types.
    for (TerminalInput& input : inputs)
      if (input.kind == TerminalInput::Kind::paste)
        input.kind = TerminalInput::Kind::text;
    // Moving the list out leaves the reader's own empty for its next decode.
    keys(std::move(inputs));
  }
};

TerminalScreen::TerminalScreen(TerminalScreenOptions options, Keys keys, std::function<void()> ended)
    : state_(std::make_unique<State>(options)) {
  state_->keys = std::move(keys);
  state_->ended = std::move(ended);
  state_->tty = ::isatty(options.output) == 1;
  State* state = state_.get();
  // Input that is not in raw mode, such as a pipe, is decoded without the wait after ESC. The bare
  // `state` pointer holds because the destructor stops these callbacks before the State goes.
  state_->reader = std::make_unique<TerminalReader>(
      options.input, options.escapeDelay, options.pasteDelay, state_->raw.active(),
      [state](std::vector<TerminalInput>& inputs) { state->decoded(inputs); });
  state_->watch = mainQueue().watchReadable(options.input, [state] { state->read(); });
  state_->signals = std::make_unique<TerminalSignals>([state] {
    state->keys({TerminalInput{TerminalInput::Kind::interrupt, 0, 0, {}}});
  });
}

TerminalScreen::~TerminalScreen() {
  state_->signals.reset();
  state_->watch.cancel();
  state_->reader.reset();
}

void TerminalScreen::draw(std::string_view text) {
  // No line feed follows a drawing on a terminal: after a full last row it would scroll the top
  // line away.
  std::string screen = state_->tty ? "\x1b[H\x1b[2J" : "";
  screen += text;
  if (!state_->tty)
    screen += '\n';
  io::write_all(state_->options.output, screen);
}

}  // namespace gareum::platform
