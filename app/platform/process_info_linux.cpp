// The process info of this machine: /proc-free system calls, HOME and libuuid.
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/installed.h"
#include "platform/process_info.h"

namespace gareum::platform {

namespace {

std::mutex command_line_mutex;
std::vector<std::string> command_line;

class LinuxProcessInfo final : public ProcessInfo {
 public:
  std::vector<std::string> arguments() const override {
    std::lock_guard lock(command_line_mutex);
    return command_line;
  }

  std::optional<std::string> environment(std::string_view name) const override {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
      return std::nullopt;
    return std::string(value);
  }

  std::string homeFolder() const override {
    if (const char* home = std::getenv("HOME"); home && *home)
      return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
      return entry->pw_dir;
    return "/";
  }

  std::optional<std::string> computerName() const override {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
      return std::nullopt;
    return std::string(name);
  }

  std::string systemVersion() const override {
    utsname system{};
    if (uname(&system) != 0)
      return "";
    std::string release = system.release;
    // "6.1.0-18-amd64" gives "6.1.0".
    auto end = std::find_if(release.begin(), release.end(), [](char c) {
      return !(std::isdigit(static_cast<unsigned char>(c)) || c == '.');
    });
    return std::string(release.begin(), end);
  }

  int processIdentifier() const override { return static_cast<int>(getpid()); }

  std::string randomUUID() const override {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
  }
};

LinuxProcessInfo linux_info;
ProcessInfo& machineProcessInfo() {
  return linux_info;
}
Installed<ProcessInfo> slot(&machineProcessInfo);

}  // namespace

ProcessInfo& processInfo() {
  return slot.get();
}

ProcessInfo* installProcessInfo(ProcessInfo* info) {
  return slot.install(info);
}

void setCommandLine(int argc, const char* const* argv) {
  std::lock_guard lock(command_line_mutex);
  command_line.assign(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
}

}  // namespace gareum::platform
