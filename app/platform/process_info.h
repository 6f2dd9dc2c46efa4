// What the process knows of itself and its machine: arguments, environment, home folder, computer
// name, system version, process id, and random UUIDs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::platform {

class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;

  // The command-line words after the program's own name.
  virtual std::vector<std::string> arguments() const = 0;
  virtual std::optional<std::string> environment(std::string_view name) const = 0;
  // The user's home folder: HOME, else the password database's entry; "/" when neither gives one.
  virtual std::string homeFolder() const = 0;
  // The computer's name as the user knows it; none when the system reports none.
  virtual std::optional<std::string> computerName() const = 0;
  // The operating system's name and version, e.g. "macOS" and "14.5.0", or "Debian GNU/Linux" and
  // "12"; the version is empty when the system names none.
  virtual std::string systemName() const = 0;
  virtual std::string systemVersion() const = 0;
  virtual int processIdentifier() const = 0;
  // A new random UUID in canonical text form: upper-case hexadecimal groups joined by "-".
  virtual std::string randomUUID() const = 0;
};

// The process info in force: the real one unless another was installed.
ProcessInfo& processInfo();
// Installs `info`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// real one back.
ProcessInfo* installProcessInfo(ProcessInfo* info);
// Records the command line of the program; called once by main.
void setCommandLine(int argc, const char* const* argv);

}  // namespace gareum::platform
