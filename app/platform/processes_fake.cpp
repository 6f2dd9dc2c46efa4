// Stand-ins for the tools in tests.
#include "platform/processes_fake.h"

#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace gareum::platform {

std::filesystem::path FakeTools::write(std::string_view name, std::string_view body, mode_t mode) const {
  std::filesystem::path path = folder() / name;
  // Written beside and renamed: no descriptor open for writing can make the start fail as busy.
  if (auto error = replaceFile(path, "#!/bin/sh\n" + std::string(body) + "\n", mode))
    throw std::runtime_error("fake tool not written: " + error->description());
  return path;
}

}  // namespace gareum::platform
