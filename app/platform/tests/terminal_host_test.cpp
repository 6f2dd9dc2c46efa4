// The terminal host as a process: keys written to a pseudo-terminal come out as the line editor's
// screen bytes through the demonstration controller of terminal_host_demo.cpp; a marked paste goes into
// the line as it is, a copy onto the terminal's clipboard; Ctrl+C, signals and the end of input end it
// cleanly, the shutdown hook runs and the terminal is put back.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/terminal_host.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Every drawing of the line ends by moving up from the status row to the line.
constexpr std::string_view kDrawn = "\x1b[A\r";

// Reads from `descriptor` into `seen` until it holds `needle`, then takes what `seen` held up to the
// end of it out of it, so that the next call looks only at what came later; nothing when `needle` did
// not come. The deadline only bounds a failure.
std::optional<std::string> readThrough(int descriptor, std::string& seen, std::string_view needle) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (seen.find(needle) == std::string::npos) {
    if (Clock::now() > deadline)
      return std::nullopt;
    pollfd entry{descriptor, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0)
      continue;
    char chunk[4096];
    ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count <= 0)
      break;
    seen.append(chunk, static_cast<std::size_t>(count));
  }
  std::size_t found = seen.find(needle);
  if (found == std::string::npos)
    return std::nullopt;
  std::string through = seen.substr(0, found + needle.size());
  seen.erase(0, found + needle.size());
  return through;
}

bool readUntil(int descriptor, std::string& seen, std::string_view needle) {
  return readThrough(descriptor, seen, needle).has_value();
}

// The child's exit status; kills it when it does not end (the deadline only bounds a failure).
int waitFor(pid_t child) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    ::usleep(5000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demonstration host started in a fresh process, with `input` as its standard input and `output` as
// its standard output and error, and, when `terminal` is given, that pseudo-terminal as its controlling
// terminal; the child's process id, or -1. The child runs a program of its own rather than a forked copy
// of this one, which would share the main queue and the threads earlier tests made. `changingStatus`
// gives it an idle status that changes after the first drawing.
pid_t startDemo(int input, int output, int terminal = -1, bool changingStatus = false) {
  pid_t child = ::fork();
  if (child == 0) {
    if (terminal >= 0) {
      ::setsid();
      ::ioctl(terminal, TIOCSCTTY, 0);
    }
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::closefrom(3);  // the test's end of an input pipe among them: its closing is the end of input
    const char* program = GAREUM_TERMINAL_HOST_DEMO;
    ::execl(program, program, changingStatus ? "--changing-status" : nullptr, nullptr);
    ::_exit(127);
  }
  return child;
}

// The demonstration host on the pseudo-terminal `slave`, reading it (or `input` when given).
pid_t startOnTerminal(int slave, bool changingStatus = false, int input = -1) {
  return startDemo(input >= 0 ? input : slave, slave, slave, changingStatus);
}

void send(int descriptor, std::string_view bytes) {
  ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The demonstration host on a new 80×24 pseudo-terminal, typed into and read through `master`; a host
// the test did not quit is killed with it.
struct HostOnTerminal {
  explicit HostOnTerminal(bool changingStatus = false, int input = -1) {
    winsize size{24, 80, 0, 0};
    // The mode is read before the host starts, which sets its own at once.
    if (::openpty(&master, &slave, nullptr, nullptr, &size) == 0 && ::tcgetattr(slave, &initial) == 0)
      child = startOnTerminal(slave, changingStatus, input);
  }
  ~HostOnTerminal() {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (master >= 0)
      ::close(master);
    if (slave >= 0)
      ::close(slave);
  }
  bool started() const { return child > 0; }

  // Ctrl+C ends it with everything saved and a clean exit.
  void quit(std::string& screen) {
    send(master, "\x03");
    EXPECT_TRUE(readUntil(master, screen, "[saved]")) << screen;
    EXPECT_EQ(waitFor(child), 0);
    child = -1;
  }

  int master = -1;
  int slave = -1;
  pid_t child = -1;
  termios initial{};  // the terminal's mode before the host started
};

TEST(TerminalHost, TypesThroughTheControllerOnAPseudoTerminalAndRestoresIt) {
  int master = -1, slave = -1;
  winsize size{24, 80, 0, 0};
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  pid_t child = startOnTerminal(slave);
  ASSERT_GE(child, 0);
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "가름> ")) << screen;
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);

  send(master, "hi");
  EXPECT_TRUE(readUntil(master, screen, "\x1b[4mHI\x1b[0m")) << screen;
  send(master,
       " 12\x7f"
       "3");
  EXPECT_TRUE(readUntil(master, screen, "가름> HI 13")) << screen;
  send(master, std::string(1, '\0'));
  EXPECT_TRUE(readUntil(master, screen, "가름> HI 13⌘")) << screen;
  send(master, "ok\r");
  EXPECT_TRUE(readUntil(master, screen, "가름> HI 13⌘OK\r")) << screen;
  EXPECT_TRUE(readUntil(master, screen, "\x1b[K가름> \r")) << screen;  // the next line, empty
  send(master, "\x03");
  EXPECT_TRUE(readUntil(master, screen, "[saved]")) << screen;
  EXPECT_EQ(waitFor(child), 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  ::close(master);
  ::close(slave);
}

// The terminal made narrower while the host runs: the next drawing fits the new width, the line shown
// from as far back as 13 columns reach (20, less the prompt and the cursor's column), the status row
// drawn again.
TEST(TerminalHost, ANewTerminalSizeIsSeenByTheNextDrawing) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "가름> ")) << screen;
  send(master, "abcdefghij ");
  EXPECT_TRUE(readUntil(master, screen, "가름> ABCDEFGHIJ ")) << screen;
  winsize narrow{24, 20, 0, 0};
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &narrow), 0);
  send(master, "klmnopqrst ");
  std::optional<std::string> line = readThrough(master, screen, "가름> J KLMNOPQRST \r");
  ASSERT_TRUE(line) << screen;
  std::optional<std::string> rest = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(rest) << screen;
  // The status row is written again at the new width, and what the terminal wrapped below it goes.
  EXPECT_NE((*line + *rest).find("\x1b[J\x1b[2mCtrl+C: quit"), std::string::npos) << *line << *rest;
  host.quit(screen);
}

// Made narrower with no key after it, the terminal is drawn again at once: the line, and the status row
// at the new width.
TEST(TerminalHost, ATerminalOfANewSizeIsDrawnAgainAtOnce) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  send(master, "abcdefghij ");
  ASSERT_TRUE(readUntil(master, screen, "가름> ABCDEFGHIJ ")) << screen;
  ASSERT_TRUE(readUntil(master, screen, kDrawn)) << screen;
  winsize narrow{24, 20, 0, 0};
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &narrow), 0);
  std::optional<std::string> drawing = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(drawing) << screen;
  EXPECT_NE(drawing->find("가름> ABCDEFGHIJ "), std::string::npos) << *drawing;
  EXPECT_NE(drawing->find("\x1b[J\x1b[2mCtrl+C: quit"), std::string::npos) << *drawing;
  host.quit(screen);
}

// The idle status is asked at every drawing, with the columns of the status line (one less than the
// terminal's): a text that changed is drawn, though the status line is made again only when it changes.
TEST(TerminalHost, TheStatusLineShowsTheIdleStatusAsItIsNow) {
  HostOnTerminal host(true);
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "\x1b[2mCtrl+C: quit\x1b[0m")) << screen;
  send(master, "a");
  EXPECT_TRUE(readUntil(master, screen, "\x1b[2m상태 바뀜 79\x1b[0m")) << screen;
  host.quit(screen);
}

// A key's own change is drawn before the work it queued runs: the first drawing after "z" shows its
// marked letter and not yet the "?" the queued work types.
TEST(TerminalHost, AKeyIsDrawnBeforeTheWorkItQueued) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, kDrawn)) << screen;
  send(master, "z");
  std::optional<std::string> first = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("가름> \x1b[4mZ\x1b[0m"), std::string::npos) << *first;
  EXPECT_EQ(first->find('?'), std::string::npos) << *first;
  EXPECT_TRUE(readUntil(master, screen, "가름> ?")) << screen;
  host.quit(screen);
}

// The status row is written when what it shows changed or the lines above moved it: a key that leaves
// it as it was draws only the line; after Return it is drawn again under the new line.
TEST(TerminalHost, TheStatusRowIsWrittenOnlyWhenItChangedOrMoved) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  constexpr std::string_view kStatus = "\x1b[2mCtrl+C: quit\x1b[0m";
  std::optional<std::string> drawing = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(drawing);
  EXPECT_NE(drawing->find(kStatus), std::string::npos) << *drawing;
  send(master, "a");
  drawing = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(drawing);
  EXPECT_NE(drawing->find("가름> \x1b[4mA\x1b[0m"), std::string::npos) << *drawing;
  EXPECT_EQ(drawing->find("Ctrl+C"), std::string::npos) << *drawing;
  send(master, "\r");
  ASSERT_TRUE(readUntil(master, screen, "가름> A\r")) << screen;
  drawing = readThrough(master, screen, kDrawn);
  ASSERT_TRUE(drawing);
  EXPECT_NE(drawing->find(kStatus), std::string::npos) << *drawing;
  host.quit(screen);
}

// The paste marks around a line that typed through the demo controller would come out in capitals:
// the word in progress is committed, the paste lands as it is, in two reads, and typing goes on.
TEST(TerminalHost, AMarkedPasteGoesIntoTheLineAsItIsAfterTheWordInProgress) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "\x1b[?2004h")) << screen;
  ASSERT_TRUE(readUntil(master, screen, "가름> ")) << screen;
  send(master, "ab");
  ASSERT_TRUE(readUntil(master, screen, "\x1b[4mAB\x1b[0m")) << screen;
  send(master, "\x1b[200~rm -rf build && ls");
  ASSERT_TRUE(readUntil(master, screen, "가름> ABrm -rf build && ls\r")) << screen;
  send(master, " qwerty fjrmdls gksrmf\x1b[201~cd");
  EXPECT_TRUE(readUntil(master, screen, "가름> ABrm -rf build && ls qwerty fjrmdls gksrmf\x1b[4mCD\x1b[0m"))
      << screen;
  host.quit(screen);
}

// A copy reaches the terminal's clipboard; an address or file the application asks to open is named on
// the status line until the next key.
TEST(TerminalHost, ACopyGoesToTheTerminalsClipboardAndAnOpenRequestIsSaid) {
  HostOnTerminal host;
  ASSERT_TRUE(host.started());
  const int master = host.master;
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "가름> ")) << screen;
  send(master, "\x19");
  EXPECT_TRUE(readUntil(master, screen, "\x1b]52;c;67O17IKsIOKckw==\a")) << screen;
  send(master, "\x0f");
  EXPECT_TRUE(readUntil(master, screen, "\x1b[2m터미널에서는 열지 않습니다 · ~/Library/words.txt\x1b[0m"))
      << screen;
  send(master, "a");
  EXPECT_TRUE(readUntil(master, screen, "\x1b[2mCtrl+C: quit\x1b[0m")) << screen;
  host.quit(screen);
}

// Whichever way the host ends, the terminal stops marking pastes and has its mode back.
TEST(TerminalHost, EveryWayOutStopsThePasteMarkingAndPutsTheModeBack) {
  enum class Way { ctrlC, term, hangUp, endOfInput };
  for (Way way : {Way::ctrlC, Way::term, Way::hangUp, Way::endOfInput}) {
    const auto name = static_cast<int>(way);
    int keys[2] = {-1, -1};
    if (way == Way::endOfInput) {
      ASSERT_EQ(::pipe(keys), 0);
    }
    HostOnTerminal host(false, keys[0]);
    ASSERT_TRUE(host.started());
    if (keys[0] >= 0)
      ::close(keys[0]);
    const termios before = host.initial;
    std::string screen;
    ASSERT_TRUE(readUntil(host.master, screen, "\x1b[?2004h")) << name << screen;
    ASSERT_TRUE(readUntil(host.master, screen, kDrawn)) << name << screen;
    switch (way) {
      case Way::ctrlC:
        send(host.master, "\x03");
        break;
      case Way::term:
        ASSERT_EQ(::kill(host.child, SIGTERM), 0);
        break;
      case Way::hangUp:
        ASSERT_EQ(::kill(host.child, SIGHUP), 0);
        break;
      case Way::endOfInput:
        ::close(keys[1]);
        break;
    }
    EXPECT_TRUE(readUntil(host.master, screen, "[saved]")) << name << screen;
    EXPECT_TRUE(readUntil(host.master, screen, "\x1b[?2004l")) << name << screen;
    EXPECT_EQ(waitFor(host.child), 0) << name;
    host.child = -1;
    termios after{};
    ASSERT_EQ(::tcgetattr(host.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << name;
  }
}

TEST(TerminalHost, EndOfInputCommitsAndEndsCleanly) {
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  pid_t child = startDemo(input[0], output[1]);
  ASSERT_GE(child, 0);
  ::close(input[0]);
  ::close(output[1]);
  send(input[1], "xy 9ab");
  ::close(input[1]);
  std::string screen;
  EXPECT_TRUE(readUntil(output[0], screen, "가름> XY 9AB")) << screen;
  EXPECT_TRUE(readUntil(output[0], screen, "[saved]")) << screen;
  EXPECT_EQ(waitFor(child), 0);
  ::close(output[0]);
}

TEST(TerminalHost, ColumnsCountWideCharactersTwice) {
  EXPECT_EQ(terminalColumns(u"ab"), 2);
  EXPECT_EQ(terminalColumns(u"안녕 a"), 6);
  EXPECT_EQ(terminalColumns(u"ᄀ\u1161"), 2);
  EXPECT_EQ(terminalColumns(toUTF16("😀")), 2);
}

}  // namespace
}  // namespace gareum::platform
