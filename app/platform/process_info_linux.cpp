// The process info of this machine: /proc-free system calls, HOME, the system's release file and
// libuuid.
#include <pwd.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/installed.h"
#include "platform/process_info.h"

namespace gareum::platform {

namespace {

// Answers each query by asking the system anew; only the command line is stored. setCommandLine()
// fills it and arguments() copies it under the same mutex, so the arguments are empty until that
// call. Callers reach the object through a slot, where installProcessInfo() can put another in its
// place.
std::mutex command_line_mutex;
std::vector<std::string> command_line;

// The value of one KEY=value line of the system's release file, its quotes and escapes taken off.
std::optional<std::string> release(std::string_view key) {
  // The first file that opens decides: when it lacks the key, the second is not tried.
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    if (!in)
      continue;
    for (std::string line; std::getline(in, line);) {
      // Requiring "=" right after the key keeps VERSION from matching a VERSION_ID line.
      if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=')
        continue;
      std::string_view value = std::string_view(line).substr(key.size() + 1);
      // The size check keeps a lone quote from counting as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      std::string text;
      for (std::size_t at = 0; at < value.size(); ++at) {
        // The character after a backslash is kept as it is, so \$ gives $; a backslash at the very
        // end stays.
        if (value[at] == '\\' && at + 1 < value.size())
          ++at;
        text += value[at];
      }
      // An empty value counts as absent, so that the callers' fallbacks apply.
      if (text.empty())
        return std::nullopt;
      return text;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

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
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
      return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
      return entry->pw_dir;
    return "/";
  }

  std::optional<std::string> computerName() const override {
    // Zero-filled with the last byte held back, so the name is terminated even when it is cut
    // short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
      return std::nullopt;
    return std::string(name);
  }

  // The operating system this runs on, as its release file names it (os-release(5)); the kernel's
  // version is not the system's.
  std::string systemName() const override { return release("NAME").value_or("Linux"); }
  std::string systemVersion() const override { return release("VERSION_ID").value_or(""); }

  int processIdentifier() const override { return static_cast<int>(getpid()); }

  std::string randomUUID() const override {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the terminating null.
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
  // With argc 3 this keeps argv[1] and argv[2]; an argc of 0 or less gives an empty list.
  command_line.assign(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
}

}  // namespace gareum::platform
