// The watchdog of a tool process: reads and waits that end the tool at its deadline, and a forced
// kill for a tool that ignores the request to terminate.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/processes.h"

namespace gareum::app {

// How long a tool may go on after it was asked to terminate before it is killed.
inline constexpr double kToolKillSeconds = 1.0;

// Asks `process` to terminate and kills it if it still runs kToolKillSeconds later.
void stopTool(const std::shared_ptr<platform::ChildProcess>& process);

// Reads and waits on one tool process, all on the uptime clock of the main queue in force. When the
// deadline passes, the tool is asked to terminate (once); when it still holds its output open
// kToolKillSeconds after that, it is killed and reading ends as at end of file.
class ToolWatchdog {
 public:
  ToolWatchdog(std::shared_ptr<platform::ChildProcess> process, double deadline)
      : process_(std::move(process)), deadline_(deadline) {}

  // At most `most` bytes of the tool's output; `end` once it closed it or was killed.
  platform::ReadResult readSome(std::size_t most);
  // Waits for the tool to exit; it is ended the same way when the deadline passes first.
  void waitForExit();
  // Whether the deadline passed before the tool was done.
  bool fired() const { return fired_; }
  // The deadline of the next wait: the tool's own, or the kill's after it was asked to terminate.
  double deadline() const { return deadline_; }

 private:
  // The deadline passed: the first time asks the tool to terminate and moves the deadline to the
  // kill's; the second time kills it. True when waiting may go on.
  bool expire();

  std::shared_ptr<platform::ChildProcess> process_;
  double deadline_;
  bool fired_ = false;
  bool killed_ = false;
};

}  // namespace gareum::app
