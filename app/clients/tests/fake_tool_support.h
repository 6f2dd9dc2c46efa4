// What the tests of the tool clients share: the shell line that takes a request's id, and a bounded
// wait for a child to be reaped.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace gareum::app {

// In a fake gareum-assist's `while read line` loop: sets $id to the request line's "request_id".
inline constexpr const char* kTakeRequestId =
    "  id=$(printf '%s' \"$line\" | sed 's/.*\"request_id\":\"\\([^\"]*\\)\".*/\\1/')\n";

// Waits boundedly in real time until `path` exists: a tool started on virtual time may not have
// run yet when the test moves the clock on.
inline bool appeared(const std::filesystem::path& path) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits boundedly in real time until `pid` is no longer a child of this process, zombie or not.
inline bool reaped(pid_t pid) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace gareum::app
