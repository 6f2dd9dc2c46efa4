// The terminal screen on a pseudo-terminal and on pipes, on virtual time: raw mode while it lives, a
// lone ESC after its delay, keys as they come from a pipe, the end of input, what a draw writes, and
// signals taken as Ctrl+C.
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform {
namespace {

std::string readAvailable(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(count));
  return bytes;
}

bool canonical(int terminal) {
  termios mode{};
  EXPECT_EQ(::tcgetattr(terminal, &mode), 0);
  return (mode.c_lflag & ICANON) != 0;
}

TEST(TerminalScreen, OnATerminalALoneEscapeWaitsForItsDelayAndTheModeComesBack) {
  FakeMainQueue queue;
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  ASSERT_TRUE(canonical(terminal));
  std::vector<TerminalInput> keys;
  {
    TerminalScreen screen(
        {.input = terminal, .output = terminal, .escapeDelay = 0.05},
        [&](std::vector<TerminalInput> inputs) { keys.insert(keys.end(), inputs.begin(), inputs.end()); },
        {});
    EXPECT_FALSE(canonical(terminal));
    // One write: both bytes come in one read, the key at once and the ESC only after its delay.
    ASSERT_EQ(::write(master, "x\x1b", 2), 2);
    ASSERT_TRUE(queue.runUntil([&] { return !keys.empty(); }));
    queue.runUntilIdle();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyCode, key::x);
    queue.advance(0.049);
    EXPECT_EQ(keys.size(), 1u);
    queue.advance(0.001);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].keyCode, key::escape);

    // An arrow's sequence is one key at once.
    ASSERT_EQ(::write(master, "\x1b[A", 3), 3);
    ASSERT_TRUE(queue.runUntil([&] { return keys.size() == 3; }));
    EXPECT_EQ(keys[2].keyCode, key::upArrow);

    screen.draw("가름\n");
    EXPECT_EQ(readAvailable(master), "\x1b[H\x1b[2J가름\r\n");
  }
  EXPECT_TRUE(canonical(terminal));
  ::close(master);
  ::close(terminal);
}

TEST(TerminalScreen, FromAPipeKeysComeAsReadAndTheEndIsToldOnce) {
  FakeMainQueue queue;
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(output, O_CLOEXEC | O_NONBLOCK), 0);
  std::vector<TerminalInput> keys;
  int ended = 0;
  {
    TerminalScreen screen(
        {.input = input[0], .output = output[1]},
        [&](std::vector<TerminalInput> inputs) { keys.insert(keys.end(), inputs.begin(), inputs.end()); },
        [&] { ++ended; });
    ASSERT_EQ(::write(input[1], "a\x1b", 2), 2);
    ASSERT_TRUE(queue.runUntil([&] { return keys.size() == 2; }));
    EXPECT_EQ(keys[0].keyCode, key::a);
    EXPECT_EQ(keys[1].keyCode, key::escape);
    ::close(input[1]);
    ASSERT_TRUE(queue.runUntil([&] { return ended == 1; }));
    queue.runUntilIdle();
    EXPECT_EQ(ended, 1);
    screen.draw("가름");
    EXPECT_EQ(readAvailable(output[0]), "가름\n");
  }
  ::close(input[0]);
  ::close(output[0]);
  ::close(output[1]);
}

TEST(TerminalScreen, SignalsComeAsCtrlCWhileItLivesAndTheirHandlersComeBackAfter) {
  FakeMainQueue queue;
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    std::vector<TerminalInput> keys;
    {
      TerminalScreen screen(
          {.input = input[0], .output = -1},
          [&](std::vector<TerminalInput> inputs) { keys.insert(keys.end(), inputs.begin(), inputs.end()); },
          {});
      ASSERT_EQ(::raise(signal), 0);
      ASSERT_TRUE(queue.runUntil([&] { return !keys.empty(); })) << signal;
      EXPECT_EQ(keys, (std::vector<TerminalInput>{{TerminalInput::Kind::interrupt, 0, 0, {}}})) << signal;
    }
    queue.runUntilIdle();
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  ::close(input[0]);
  ::close(input[1]);
}

}  // namespace
}  // namespace gareum::platform
