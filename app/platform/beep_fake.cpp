// The beeper for tests.
#include "platform/beep_fake.h"

namespace gareum::platform {

FakeBeeper::FakeBeeper() : replaced_(installBeeper(this)) {}

FakeBeeper::~FakeBeeper() {
  installBeeper(replaced_);
}

}  // namespace gareum::platform
