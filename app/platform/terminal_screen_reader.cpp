// The reading of a terminal's input: one read at a time, decoded, with the waits of a cut-off key
// sequence and of a paste whose end mark has not come.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/key_path.h"
#include "platform/main_queue.h"
#include "platform/terminal_screen.h"

namespace gareum::platform {

struct TerminalReader::State {
  int input;
  double escapeDelay;
  double pasteDelay;
  bool waitsForEscape;
  Decoded decoded;
  TerminalDecoder decoder;
  std::vector<TerminalInput> inputs;
  WorkItem escapeTimer;
  WorkItem pasteTimer;

  GAREUM_KEY_PATH void handOn() {
    if (!inputs.empty())
      decoded(inputs);
  }

  // A cut-off key sequence is decoded as it is once its delay passed; a paste waits longer, from its
  // last bytes on.
  GAREUM_KEY_PATH void armTimers() {
    escapeTimer.cancel();
    if (decoder.pasting()) {
      pasteTimer.cancel();
      pasteTimer = mainQueue().after(pasteDelay, [this] { pasteDelayPassed(); });
      return;
    }
    pasteTimer.cancel();
    if (decoder.keeps())
      escapeTimer = mainQueue().after(escapeDelay, [this] {
        decoder.decode({}, true, inputs);
        handOn();
      });
  }

  void pasteDelayPassed() {
    // More of the paste may wait unread while the owner is busy with what came before it: the paste
    // goes on until its bytes stop coming.
    pollfd entry{input, POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0) {
      pasteTimer = mainQueue().after(pasteDelay, [this] { pasteDelayPassed(); });
      return;
    }
    decoder.endPaste(inputs);
    handOn();
  }
};

TerminalReader::TerminalReader(int input,
                               double escapeDelay,
                               double pasteDelay,
                               bool waitsForEscape,
                               Decoded decoded)
    : state_(std::make_unique<State>(
          State{input, escapeDelay, pasteDelay, waitsForEscape, std::move(decoded), {}, {}, {}, {}})) {}

TerminalReader::~TerminalReader() {
  state_->escapeTimer.cancel();
  state_->pasteTimer.cancel();
}

GAREUM_KEY_PATH bool TerminalReader::read() {
  char chunk[4096];
  ssize_t count = ::read(state_->input, chunk, sizeof chunk);
  if (count < 0 && (errno == EINTR || errno == EAGAIN))
    return true;
  if (count <= 0)
    return false;
  State& state = *state_;
  state.decoder.decode(std::string_view(chunk, static_cast<std::size_t>(count)), !state.waitsForEscape,
                       state.inputs);
  state.armTimers();
  state.handOn();
  return true;
}

void TerminalReader::end() {
  State& state = *state_;
  state.escapeTimer.cancel();
  state.pasteTimer.cancel();
  state.decoder.decode({}, true, state.inputs);
  state.handOn();
  state.decoder.endPaste(state.inputs);
  state.handOn();
}

}  // namespace gareum::platform
