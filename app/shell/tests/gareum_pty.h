// The program Gareum on a pseudo-terminal with its own HOME, as a user starts it in a terminal, and a
// second copy of it started beside it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace gareum::app::pty {

inline const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";

struct Session {
  pid_t pid = -1;
  int terminal = -1;
  std::string screen;
};

// Starts the program on a new pseudo-terminal with HOME at `home`.
inline Session start(const std::string& home) {
  Session session;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  session.pid = forkpty(&session.terminal, nullptr, nullptr, &size);
  if (session.pid == 0) {
    setenv("HOME", home.c_str(), 1);
    execl(kProgram.c_str(), "Gareum", static_cast<char*>(nullptr));
    _exit(127);
  }
  return session;
}

// Reads what the program draws until `wanted` appears on the screen or the generous limit passes.
inline bool readUntil(Session& session,
                      const std::string& wanted,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (session.screen.find(wanted) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd ready{session.terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0)
      continue;
    char bytes[4096];
    ssize_t count = read(session.terminal, bytes, sizeof bytes);
    if (count <= 0)
      return session.screen.find(wanted) != std::string::npos;
    session.screen.append(bytes, static_cast<std::size_t>(count));
  }
  return true;
}

inline void type(Session& session, const std::string& keys) {
  ASSERT_EQ(write(session.terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

inline int finish(Session& session) {
  int status = 0;
  waitpid(session.pid, &status, 0);
  close(session.terminal);
  return status;
}

// One run of the program with its standard input closed, as a second copy is started.
inline test::Result runCopy(const std::string& home, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kProgram);
  test::ChildOptions options;
  options.environment = {"HOME=" + home};
  options.close_stdin = true;
  return test::run(arguments, {}, options);
}

}  // namespace gareum::app::pty
