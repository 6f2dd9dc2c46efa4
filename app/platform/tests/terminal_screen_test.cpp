// The terminal screen on a pseudo-terminal and on pipes, on virtual time: raw mode and the paste
// marking while it lives (and after a fatal stop), a lone ESC after its delay, pastes, keys as they
// come from a pipe, the end of input, what a draw writes, the clipboard, and signals taken as Ctrl+C.
#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "platform/fatal_error.h"
#include "platform/fatal_error_fake.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"
#include "platform/pasteboard.h"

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
    EXPECT_EQ(readAvailable(master), "\x1b[?2004h\x1b[H\x1b[2J가름\r\n");
  }
  EXPECT_TRUE(canonical(terminal));
  EXPECT_EQ(readAvailable(master), "\x1b[?2004l");
  ::close(master);
  ::close(terminal);
}

// The screen on a new pseudo-terminal, its keys collected.
struct ScreenOnTerminal {
  ScreenOnTerminal() {
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0) {
      ::fcntl(master, F_SETFL, O_NONBLOCK);
      screen.emplace(
          TerminalScreenOptions{.input = terminal, .output = terminal, .pasteDelay = 1.0},
          [this](std::vector<TerminalInput> inputs) {
            keys.insert(keys.end(), inputs.begin(), inputs.end());
          },
          nullptr);
      readAvailable(master);
    }
  }
  ~ScreenOnTerminal() {
    screen.reset();
    ::close(master);
    ::close(terminal);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  int terminal = -1;
  std::vector<TerminalInput> keys;
  std::optional<TerminalScreen> screen;
};

TerminalInput text(std::u16string typed) {
  return {TerminalInput::Kind::text, 0, 0, std::move(typed)};
}

// A paste comes as text, read by read; one whose end mark does not come ends once nothing more of it
// came for the paste delay, and the bytes after it are keys again.
TEST(TerminalScreen, APasteIsTextUntilItsEndMarkOrItsDelayEndsIt) {
  FakeMainQueue queue;
  ScreenOnTerminal on;
  ASSERT_TRUE(on.screen);
  on.type("\x1b[200~ab");
  ASSERT_TRUE(queue.runUntil([&] { return !on.keys.empty(); }));
  queue.advance(0.9);
  on.type("c\x1b[201~x");
  ASSERT_TRUE(queue.runUntil([&] { return on.keys.size() == 3; }));
  EXPECT_EQ(on.keys,
            (std::vector<TerminalInput>{text(u"ab"), text(u"c"), {TerminalInput::Kind::key, key::x, 0, {}}}));

  on.keys.clear();
  on.type("\x1b[200~d\x1b[20");
  ASSERT_TRUE(queue.runUntil([&] { return !on.keys.empty(); }));
  queue.advance(0.999);
  EXPECT_EQ(on.keys, std::vector<TerminalInput>{text(u"d")});
  queue.advance(0.001);
  EXPECT_EQ(on.keys, (std::vector<TerminalInput>{text(u"d"), text(u"\x1b[20")}));
  on.type("y");
  ASSERT_TRUE(queue.runUntil([&] { return on.keys.size() == 3; }));
  EXPECT_EQ(on.keys.back(), (TerminalInput{TerminalInput::Kind::key, key::y, 0, {}}));
}

// What the process puts on its general pasteboard goes to the terminal's clipboard while the screen
// lives, and nothing after.
TEST(TerminalScreen, TheGeneralPasteboardsTextsGoToTheTerminalsClipboard) {
  FakeMainQueue queue;
  std::optional<ScreenOnTerminal> on;
  on.emplace();
  ASSERT_TRUE(on->screen);
  struct Case {
    std::string text;
    std::string sequence;
  };
  const Case cases[] = {
      {"안녕 hello", "\x1b]52;c;7JWI64WVIGhlbGxv\a"},
      {"a", "\x1b]52;c;YQ==\a"},
      {"", "\x1b]52;c;\a"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(copyToGeneralPasteboard(c.text));
    EXPECT_EQ(readAvailable(on->master), c.sequence) << c.text;
  }
  const int master = ::dup(on->master);
  const int terminal = ::dup(on->terminal);
  on.reset();
  readAvailable(master);
  ASSERT_TRUE(copyToGeneralPasteboard("after"));
  EXPECT_EQ(readAvailable(master), "");
  ::close(master);
  ::close(terminal);
}

// A long text is encoded in pieces that read back as one: padding only at its very end.
TEST(TerminalScreen, AClipboardSequenceOfALongTextDecodesToIt) {
  std::string text;
  for (int at = 0; at < 40'000; ++at)
    text += static_cast<char>('a' + at % 26);
  std::string sequence = clipboardSequence(text);
  ASSERT_TRUE(sequence.starts_with("\x1b]52;c;") && sequence.ends_with('\a'));
  std::string encoded = sequence.substr(7, sequence.size() - 8);
  EXPECT_EQ(encoded.find('='), encoded.size() - 2);  // 40 000 bytes leave one over three
  std::string back(encoded.size() / 4 * 3, '\0');
  int length = ::EVP_DecodeBlock(reinterpret_cast<unsigned char*>(back.data()),
                                 reinterpret_cast<const unsigned char*>(encoded.data()),
                                 static_cast<int>(encoded.size()));
  ASSERT_GE(length, 0);
  back.resize(text.size());
  EXPECT_EQ(back, text);
}

// A fatal stop puts the terminal's mode and its paste marking back before the process stops.
TEST(TerminalScreen, AFatalStopPutsTheModeAndThePasteMarkingBack) {
  FakeFatalErrorReport report;
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  {
    RawTerminalMode raw(terminal);
    PasteMarking pastes(terminal);
    ASSERT_FALSE(canonical(terminal));
    EXPECT_EQ(readAvailable(master), "\x1b[?2004h");
    EXPECT_THROW(fatalError("stopped"), FatalErrorStopped);
    EXPECT_TRUE(canonical(terminal));
    EXPECT_EQ(readAvailable(master), "\x1b[?2004l");
  }
  EXPECT_EQ(&fatalErrorReport(), &report);
  EXPECT_EQ(report.reports().size(), 1u);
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
