// The program Gareum on a pseudo-terminal, as a person runs it: started with a home folder of its own,
// keys written to the terminal, what it draws read until a text appears, and its end awaited.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace gareum::app::testing {

inline const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";

// A run of the program; one that is still running when its session goes (a test that stopped half-way)
// is killed first, so that it writes nothing into a home folder that is being removed.
struct Session {
  pid_t pid = -1;
  int terminal = -1;     // the side a person types into and reads from
  int program = -1;      // the program's side, kept open to read its modes
  std::string screen;    // every byte drawn so far
  std::size_t seen = 0;  // where the next wait starts looking

  Session() = default;
  Session(Session&& other) noexcept
      : pid(std::exchange(other.pid, -1)),
        terminal(std::exchange(other.terminal, -1)),
        program(std::exchange(other.program, -1)),
        screen(std::move(other.screen)),
        seen(other.seen) {}
  Session& operator=(Session&&) = delete;
  ~Session() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int descriptor : {terminal, program})
      if (descriptor >= 0)
        close(descriptor);
  }
};

// The mode every new pseudo-terminal starts in: the one a program's had before it ran and changed it.
inline bool newTerminalMode(termios& mode) {
  int terminal = -1;
  int program = -1;
  if (openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0)
    return false;
  const bool read = tcgetattr(program, &mode) == 0;
  close(terminal);
  close(program);
  return read;
}

// Starts the program on a new pseudo-terminal of 24 rows and 100 columns with HOME at `home`, the
// arguments after the program's name and the environment entries ("NAME=value") besides.
inline Session start(const std::string& home,
                     const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& environment = {}) {
  Session session;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  if (openpty(&session.terminal, &session.program, nullptr, nullptr, &size) != 0)
    return session;
  session.pid = fork();
  if (session.pid == 0) {
    close(session.terminal);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes the program with it
    setsid();
    ioctl(session.program, TIOCSCTTY, 0);
    for (int descriptor : {0, 1, 2})
      dup2(session.program, descriptor);
    if (session.program > 2)
      close(session.program);
    setenv("HOME", home.c_str(), 1);
    for (const std::string& entry : environment) {
      std::size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>("Gareum")};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    _exit(127);
  }
  return session;
}

// Reads what the program draws until `wanted` appears after what earlier waits found, or the generous
// limit (which only bounds a failure) passes; a found text counts as seen.
inline bool readUntil(Session& session,
                      const std::string& wanted,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (session.screen.find(wanted, session.seen) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd ready{session.terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0)
      continue;
    char bytes[4096];
    ssize_t count = read(session.terminal, bytes, sizeof bytes);
    if (count <= 0)
      break;
    session.screen.append(bytes, static_cast<std::size_t>(count));
  }
  std::size_t found = session.screen.find(wanted, session.seen);
  if (found == std::string::npos)
    return false;
  session.seen = found + wanted.size();
  return true;
}

// What was drawn after the last text found.
inline std::string unseen(const Session& session) {
  return session.screen.substr(session.seen);
}

inline void type(Session& session, const std::string& keys) {
  ASSERT_EQ(write(session.terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Waits for the program's end (killing it when it does not end: the limit only bounds a failure) and
// gives its wait status; the terminal stays open.
inline int awaitEnd(Session& session) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(session.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(session.pid, SIGKILL);
      waitpid(session.pid, &status, 0);
      break;
    }
    // Drains the terminal, so that a program still drawing never blocks on it.
    pollfd ready{session.terminal, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0) {
      char bytes[4096];
      ssize_t count = read(session.terminal, bytes, sizeof bytes);
      if (count > 0)
        session.screen.append(bytes, static_cast<std::size_t>(count));
    }
  }
  session.pid = -1;  // reaped
  return status;
}

// Waits for the program's end, then closes its terminal.
inline int finish(Session& session) {
  int status = awaitEnd(session);
  close(std::exchange(session.terminal, -1));
  close(std::exchange(session.program, -1));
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

// Closes the first-run guide that a fresh home shows before the line; the line then takes the keys.
inline bool closeFirstRun(Session& session) {
  if (!readUntil(session, "가름 시작하기 1/3"))
    return false;
  type(session, "\x1b");
  return readUntil(session, "\x1b[?1049l");
}

// What the last full screen drawn shows so far, its styles left out.
inline std::string lastScreen(const Session& session) {
  std::size_t start = session.screen.rfind("\x1b[2J");
  std::string shown = session.screen.substr(start == std::string::npos ? 0 : start + 4);
  std::string plain;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] == '\x1b') {
      at = shown.find_first_of("ABCDHJKhlm", at + 1);
      if (at == std::string::npos)
        break;
      continue;
    }
    if (shown[at] != '\r')
      plain += shown[at];
  }
  return plain;
}

// The key of the menu row titled `title` on the screen now: the rows read " <key>  <mark> <title>".
inline std::string rowKey(const Session& session, const std::string& title) {
  std::string screen = lastScreen(session);
  std::size_t found = screen.find(title);
  if (found == std::string::npos)
    return "";
  std::size_t line = screen.rfind('\n', found);
  line = line == std::string::npos ? 0 : line + 1;
  return screen.substr(line + 1, 1);
}

// Waits for a whole window or menu to be drawn: its key line ends it.
inline bool drawn(Session& session) {
  return readUntil(session, "Esc 닫기");
}

// Moves the focus with Tab until the control drawn as `shown` has it (drawn in reverse video).
inline bool focusOn(Session& session, const std::string& shown) {
  for (int step = 0; step < 40; ++step) {
    std::size_t start = session.screen.rfind("\x1b[2J");
    if (session.screen.find("\x1b[7m" + shown, start) != std::string::npos)
      return true;
    type(session, "\t");
    if (!drawn(session))
      return false;
  }
  return false;
}

// Moves the focus with Tab until it is on the button titled `title`.
inline bool focusButton(Session& session, const std::string& title) {
  return focusOn(session, "[" + title + "]");
}

// The preferences of the home folder, as the program reads them: a property list of the given keys,
// each with its value written as a property list element ("<true/>", "<string>…</string>").
inline void writePreferences(const std::filesystem::path& home,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(home / "Library/Preferences");
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries)
    list += "  <key>" + key + "</key>" + value + "\n";
  list += "</dict>\n</plist>\n";
  gareum::test::write_file(home / "Library/Preferences" / (std::string(GAREUM_BUNDLE_ID) + ".plist"), list);
}

// A home whose first-run guide was already seen.
inline void skipFirstRun(const std::filesystem::path& home) {
  writePreferences(home, {{"setupDone", "<true/>"}});
}

}  // namespace gareum::app::testing
