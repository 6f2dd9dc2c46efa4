// An application for tests: activations and terminations counted, nothing ended.
#pragma once

#include "platform/application.h"

namespace gareum::platform {

class FakeApplication final : public Application {
 public:
  FakeApplication();
  ~FakeApplication() override;
  FakeApplication(const FakeApplication&) = delete;
  FakeApplication& operator=(const FakeApplication&) = delete;

  void activate(bool ignoringOtherApps) override;
  void terminate() override;

  int activations = 0;
  int terminations = 0;

 private:
  Application* replaced_;
};

}  // namespace gareum::platform
