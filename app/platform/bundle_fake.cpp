// The scripted bundle for tests.
#include "platform/bundle_fake.h"

namespace gareum::platform {

FakeBundle::FakeBundle() : replaced_(installMainBundle(this)) {}

FakeBundle::~FakeBundle() {
  installMainBundle(replaced_);
}

}  // namespace gareum::platform
