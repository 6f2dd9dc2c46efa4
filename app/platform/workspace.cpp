// Workspace helpers shared by every workspace.
#include "platform/workspace.h"

namespace gareum::platform {

// Both lookups filter a fresh list from the virtual runningApplications(), so matches can be moved
// out of it. An application without an identifier never matches here, and a lookup by process id
// takes the first match.
std::vector<RunningApplication> Workspace::runningApplications(std::string_view bundleIdentifier) {
  std::vector<RunningApplication> matching;
  for (RunningApplication& application : runningApplications())
    if (application.bundleIdentifier == bundleIdentifier)
      matching.push_back(std::move(application));
  return matching;
}

std::optional<RunningApplication> Workspace::runningApplication(std::int32_t pid) {
  for (RunningApplication& application : runningApplications())
    if (application.processIdentifier == pid)
      return std::move(application);
  return std::nullopt;
}

Screen defaultScreen() {
  return {{0, 0, 1440, 900}, {0, 0, 1440, 875}};
}

}  // namespace gareum::platform
