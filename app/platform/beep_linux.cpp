// The beep on Linux: the bell of the controlling terminal, when there is one.
#include <fcntl.h>
#include <unistd.h>

#include "platform/beep.h"
#include "platform/installed.h"

namespace gareum::platform {

namespace {

class TerminalBell final : public Beeper {
 public:
  void beep() override {
    int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
      return;
    [[maybe_unused]] ssize_t written = write(terminal, "\a", 1);
    close(terminal);
  }
};

TerminalBell bell;
Beeper& machineBeeper() {
  return bell;
}
Installed<Beeper> slot(&machineBeeper);

}  // namespace

Beeper& beeper() {
  return slot.get();
}

Beeper* installBeeper(Beeper* beeper) {
  return slot.install(beeper);
}

}  // namespace gareum::platform
