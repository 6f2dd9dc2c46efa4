// A login-item service for tests: its status set by the test, requests recorded, failures scripted.
#pragma once

#include <optional>

#include "platform/login_items.h"

namespace gareum::platform {

// Installed for its lifetime; puts back the service it replaced when it goes.
class FakeLoginItems final : public LoginItems {
 public:
  FakeLoginItems();
  ~FakeLoginItems() override;
  FakeLoginItems(const FakeLoginItems&) = delete;
  FakeLoginItems& operator=(const FakeLoginItems&) = delete;

  long status() const override { return status_; }
  // Moves the status to `afterRegister_` (or notRegistered) unless `failure_` is set.
  std::optional<LoginItemError> registerApplication() override;
  std::optional<LoginItemError> unregisterApplication() override;
  void openSystemSettings() override { ++settings_opened_; }

  long status_ = notRegistered;
  long afterRegister_ = enabled;
  std::optional<LoginItemError> failure_;
  int registrations_ = 0;
  int unregistrations_ = 0;
  int settings_opened_ = 0;

 private:
  LoginItems* replaced_;
};

}  // namespace gareum::platform
