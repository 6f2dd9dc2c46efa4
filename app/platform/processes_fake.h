// Stand-ins for the tools in tests: small shell scripts in a temporary folder removed afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "test_support.h"

namespace gareum::platform {

class FakeTools {
 public:
  FakeTools() : folder_("gareum-tools") {}

  const std::filesystem::path& folder() const { return folder_.path(); }

  // Writes the executable script `name`, "#!/bin/sh" followed by `body`, and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view body, mode_t mode = 0755) const;

 private:
  test::TempFolder folder_;
};

}  // namespace gareum::platform
