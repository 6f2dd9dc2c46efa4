// The counting application.
#include "platform/application_fake.h"

namespace gareum::platform {

// Puts itself in force when constructed and restores the application it replaced when destroyed,
// so nested fakes must end in reverse order.
FakeApplication::FakeApplication() : replaced_(installApplication(this)) {}

FakeApplication::~FakeApplication() {
  installApplication(replaced_);
}

void FakeApplication::activate(bool) {
  ++activations;
}

void FakeApplication::terminate() {
  ++terminations;
}

}  // namespace gareum::platform
