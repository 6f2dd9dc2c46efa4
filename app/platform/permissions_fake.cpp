// Privacy checks for tests.
#include "platform/permissions_fake.h"

namespace gareum::platform {

FakePrivacyChecks::FakePrivacyChecks() : replaced_(installPrivacyChecks(this)) {}

FakePrivacyChecks::~FakePrivacyChecks() {
  installPrivacyChecks(replaced_);
}

}  // namespace gareum::platform
