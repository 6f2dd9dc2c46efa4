// The watchdog of a tool process.
#include "clients/tool_watchdog.h"

#include "platform/main_queue.h"

namespace gareum::app {

using platform::ReadOutcome;
using platform::ReadResult;
using Output = platform::ChildProcess::Output;

void stopTool(const std::shared_ptr<platform::ChildProcess>& process) {
  if (!process || !process->terminate())
    return;
  platform::mainQueue().globalQueue().after(kToolKillSeconds, [process] {
    if (process->running() && process->kill())
      process->wait();  // SIGKILL cannot be ignored: reaped at once, even while others hold the child
  });
}

bool ToolWatchdog::expire() {
  if (!fired_) {
    fired_ = true;
    process_->terminate();
    deadline_ += kToolKillSeconds;
    return true;
  }
  if (!killed_) {
    killed_ = true;
    process_->kill();
    process_->wait();  // SIGKILL cannot be ignored: reaped at once
  }
  return false;
}

ReadResult ToolWatchdog::readSome(std::size_t most) {
  while (true) {
    if (killed_)
      return {ReadOutcome::end, {}, 0};
    ReadResult read = process_->readSome(Output::output, most, deadline_);
    if (read.outcome != ReadOutcome::timedOut)
      return read;
    // A killed tool whose output some other process still holds open reads as ended.
    if (!expire())
      return {ReadOutcome::end, {}, 0};
  }
}

void ToolWatchdog::waitForExit() {
  while (!process_->wait(deadline_)) {
    if (!expire())
      return;
  }
}

}  // namespace gareum::app
