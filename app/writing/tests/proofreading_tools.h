// A bundle for tests whose proofreading tool is a script of the test's, or a wrapper of the built tool.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle_fake.h"
#include "test_support.h"

namespace gareum::app::fixtures {

// The main bundle while it lives. Every tool it starts notes its process id in the file "pids".
class ToolBundle {
 public:
  ToolBundle() { bundle_.folder_ = folder_ / "Gareum.app"; }

  std::filesystem::path file(std::string_view name) const { return folder_ / name; }
  void script(std::string_view body) const {
    gareum::test::write_file(
        bundle_.proofreadingTool(),
        "#!/bin/sh\necho $$ >> '" + file("pids").string() + "'\n" + std::string(body) + "\n",
        std::filesystem::perms(0755));
  }
  // The built tool, given room to load its dictionary on a busy machine; its command line is noted in
  // the file "arguments".
  void realTool() const {
    const std::string built =
        std::string(GAREUM_BUNDLE_DIR) + std::string("/Contents/Resources/proofreading/");
    script("printf '%s\\n' \"$@\" > '" + file("arguments").string() + "'\nexec '" + built +
           "gareum-proofread' --dictionary '" + built +
           "data' --serve --rules --timeout-ms 10000 --memory-mib 1024");
  }
  std::filesystem::path data() const { return bundle_.proofreadingData(); }
  platform::FakeBundle& bundle() { return bundle_; }
  std::vector<pid_t> pids() const {
    std::vector<pid_t> found;
    std::istringstream lines(gareum::test::read_file(file("pids")));
    for (pid_t pid; lines >> pid;)
      found.push_back(pid);
    return found;
  }
  bool allEnded() const {
    for (pid_t pid : pids())
      if (std::filesystem::exists("/proc/" + std::to_string(pid)))
        return false;
    return true;
  }

 private:
  gareum::test::TempFolder folder_{"gareum-proofreading"};
  platform::FakeBundle bundle_;
};

}  // namespace gareum::app::fixtures
