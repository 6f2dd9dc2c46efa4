// The system beep: the short sound that tells the user a key was refused.
#pragma once

namespace gareum::platform {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void beep() = 0;
};

// The beeper in force: the machine's own unless another was installed.
Beeper& beeper();
// Installs `beeper`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
Beeper* installBeeper(Beeper* beeper);

}  // namespace gareum::platform
