// A private home for the built gareum-ai in tests: its own home and temporary folders and an empty
// PATH, so that no agent or work folder of the machine is touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace gareum::app::fixtures {

class AIToolHome {
 public:
  AIToolHome() {
    for (const char* folder : {"bin", "home", "tmp"})
      std::filesystem::create_directories(root_.path() / folder);
  }

  // The tool's whole environment; the sanitizers' options pass through.
  std::vector<std::string> environment() const {
    std::vector<std::string> entries = {"PATH=" + (root_.path() / "bin").string(),
                                        "HOME=" + (root_.path() / "home").string(),
                                        "TMPDIR=" + (root_.path() / "tmp").string()};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name))
        entries.push_back(std::string(name) + "=" + value);
    return entries;
  }

  // The tool removes its work folders when it ends.
  bool workFoldersGone() const { return std::filesystem::is_empty(root_.path() / "tmp"); }

 private:
  gareum::test::TempFolder root_{"gareum-ai-home"};
};

}  // namespace gareum::app::fixtures
