// The login-item service for tests.
#include "platform/login_items_fake.h"

namespace gareum::platform {

// Plays the login-item service from fields the test sets: a request is counted first, then either
// returns the scripted failure and leaves the status alone, or moves the status.
FakeLoginItems::FakeLoginItems() : replaced_(installLoginItems(this)) {}

FakeLoginItems::~FakeLoginItems() {
  installLoginItems(replaced_);
}

std::optional<LoginItemError> FakeLoginItems::registerApplication() {
  ++registrations_;
  if (failure_)
    return failure_;
  status_ = afterRegister_;
  return std::nullopt;
}

std::optional<LoginItemError> FakeLoginItems::unregisterApplication() {
  ++unregistrations_;
  if (failure_)
    return failure_;
  status_ = notRegistered;
  return std::nullopt;
}

}  // namespace gareum::platform
