// The scripted process info for tests.
#include "platform/process_info_fake.h"

#include <cstdio>

namespace gareum::platform {

// Puts the scripted answers in force while the object lives and restores the replaced process info
// afterwards.
FakeProcessInfo::FakeProcessInfo() : replaced_(installProcessInfo(this)) {}

FakeProcessInfo::~FakeProcessInfo() {
  installProcessInfo(replaced_);
}

std::optional<std::string> FakeProcessInfo::environment(std::string_view name) const {
  if (auto found = environment_.find(name); found != environment_.end())
    return found->second;
  return std::nullopt;
}

std::string FakeProcessInfo::randomUUID() const {
  char text[37];
  // Counts up before formatting, in hexadecimal: the tenth call ends in 00000000000A.
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", ++uuids_);
  return text;
}

}  // namespace gareum::platform
