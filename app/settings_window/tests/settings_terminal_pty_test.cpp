// Gareum --settings on a real terminal (a pseudo-terminal): a secure field's text is not echoed, also
// when the field cannot take it, a recorder takes the key as it is pressed, and Ctrl+C closes the
// window with every change kept.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace gareum::app::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";

// The program on a pseudo-terminal of its own, with what it has written so far.
class Terminal {
 public:
  Terminal(const std::string& home, const std::string& tab) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      execl(kProgram.c_str(), "Gareum", "--settings", tab.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0)
      close(terminal_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads until `wanted` has been written since the last mark, or a generous limit passes.
  bool waitFor(const std::string& wanted) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (screen_.find(wanted, mark_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || !readSome(static_cast<int>(left)))
        return screen_.find(wanted, mark_) != std::string::npos;
    }
    mark_ = screen_.find(wanted, mark_) + wanted.size();
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status once the program ends, after what it still writes is read.
  int finish() {
    while (readSome(30000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& screen() const { return screen_; }

 private:
  bool readSome(int milliseconds) {
    pollfd ready{terminal_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0)
      return false;
    char bytes[8192];
    ssize_t count = read(terminal_, bytes, sizeof bytes);
    if (count <= 0)
      return false;
    screen_.append(bytes, static_cast<std::size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  bool ended_ = false;
  std::string screen_;
  std::size_t mark_ = 0;
};

// The settings window's last tree for the page, from a run whose input ends at once.
std::string pageTree(const std::string& home, const std::string& tab) {
  gareum::test::ChildOptions options;
  options.environment = {"HOME=" + home};
  return gareum::test::run({kProgram, "--settings", tab}, {}, options).out;
}

TEST(SettingsOnATerminal, CtrlCClosesTheWindowAndKeepsWhatWasChosen) {
  gareum::test::TempFolder home("gareum-settings-terminal");
  Terminal terminal(home.path().string(), "input");
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(
      terminal.waitFor("segmented #keyboard items=[\"두벌식\", \"세벌식 390\", \"세벌식 최종\"] selected=0"))
      << terminal.screen();
  terminal.type("세벌식 390\n");
  ASSERT_TRUE(
      terminal.waitFor("segmented #keyboard items=[\"두벌식\", \"세벌식 390\", \"세벌식 최종\"] selected=1"))
      << terminal.screen();
  terminal.type("\x03");
  EXPECT_EQ(terminal.finish(), 0) << terminal.screen();
  const std::string again = pageTree(home.path().string(), "input");
  EXPECT_NE(again.find("segmented #keyboard items=[\"두벌식\", \"세벌식 390\", \"세벌식 최종\"] selected=1"),
            std::string::npos)
      << again;
}

TEST(SettingsOnATerminal, ASecureFieldsTextIsNotEchoedAndARecorderTakesTheKeyPressed) {
  gareum::test::TempFolder home("gareum-settings-terminal");
  {
    Terminal terminal(home.path().string(), "ai");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("label #heading \"AI 글쓰기\"")) << terminal.screen();
    // While its group is closed the field cannot take the key, and the line typed after it is still
    // its text: read unseen, and not written back.
    terminal.type("aiAPIKey\n");
    ASSERT_TRUE(terminal.waitFor("text for aiAPIKey (not shown): ")) << terminal.screen();
    terminal.type("sk-closed-group\n");
    ASSERT_TRUE(terminal.waitFor("not stored: cannot use aiAPIKey now: it is inside the closed group 고급"))
        << terminal.screen();
    terminal.type("고급\n");
    ASSERT_TRUE(terminal.waitFor("secureField #aiAPIKey")) << terminal.screen();
    terminal.type("aiAPIKey\n");
    ASSERT_TRUE(terminal.waitFor("text for aiAPIKey (not shown): ")) << terminal.screen();
    terminal.type("sk-never-echoed\n");
    ASSERT_TRUE(terminal.waitFor("\"•••••••••••••••\"")) << terminal.screen();
    terminal.type("키 저장\n");
    ASSERT_TRUE(terminal.waitFor("window \"가름 설정\"")) << terminal.screen();
    terminal.type("\x03");
    EXPECT_EQ(terminal.finish(), 0);
    // The terminal echoes the other lines typed, the secret alone is not shown.
    EXPECT_NE(terminal.screen().find("aiAPIKey\r\n"), std::string::npos);
    EXPECT_EQ(terminal.screen().find("sk-never-echoed"), std::string::npos) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("sk-closed-group"), std::string::npos) << terminal.screen();
  }
  // The key was kept: a new window shows it, as bullets.
  EXPECT_NE(pageTree(home.path().string(), "ai").find("\"•••••••••••••••\""), std::string::npos);

  Terminal keys(home.path().string(), "keys");
  ASSERT_TRUE(keys.started());
  ASSERT_TRUE(keys.waitFor("button #recorder-recent-button \"⌥F2\"")) << keys.screen();
  keys.type("recorder-recent-button\n");
  ASSERT_TRUE(keys.waitFor("press the key to record (Esc cancels, ⌫ clears): ")) << keys.screen();
  keys.type("\x1b[15;3~");  // Option+F5 as xterm sends it
  ASSERT_TRUE(keys.waitFor("button #recorder-recent-button \"⌥F5\"")) << keys.screen();
  keys.type("\x03");
  EXPECT_EQ(keys.finish(), 0);
}

}  // namespace
}  // namespace gareum::app::test
