// A beeper for tests: counts the beeps; installed for the fake's lifetime.
#pragma once

#include "platform/beep.h"

namespace gareum::platform {

class FakeBeeper final : public Beeper {
 public:
  FakeBeeper();
  ~FakeBeeper() override;
  FakeBeeper(const FakeBeeper&) = delete;
  FakeBeeper& operator=(const FakeBeeper&) = delete;

  void beep() override { ++beeps_; }
  int beeps_ = 0;

 private:
  Beeper* replaced_;
};

}  // namespace gareum::platform
