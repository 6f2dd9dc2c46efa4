// Child processes: real children started from fake tool scripts, with every deadline far from what
// the child does.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/main_queue.h"
#include "platform/main_queue_fake.h"
#include "platform/processes.h"
#include "platform/processes_fake.h"
#include "test_support.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Output = ChildProcess::Output;

// Starts real children from small shell scripts and follows them through ChildProcess: spawn,
// pipes, signals, and the wait that reaps them. The fixture's helpers write a script, start it and
// read its output. Deadlines are absolute uptime values, so each call adds its allowance to
// uptime(). Tests that use exec replace the shell with the sleeping program, so that a signal to
// the child's process id hits the sleeper itself. The last two tests tie a child to a fake main
// queue, once by watching its output and once with a watchdog on virtual time.
constexpr double kLongWait = 60.0;  // only a child that misbehaves comes near it

class Processes : public ::testing::Test {
 protected:
  // Needed before any write to a child that has gone: with SIGPIPE at its default action the write
  // would end the test program instead of returning EPIPE.
  static void SetUpTestSuite() { ignoreBrokenPipes(); }

  // Uses a non-fatal check because it returns a value, so it can return null; callers assert on
  // the child before they use it.
  std::shared_ptr<ChildProcess> start(SpawnOptions options) {
    ChildProcess::Spawned spawned = ChildProcess::spawn(options);
    EXPECT_TRUE(spawned.child) << spawned.description();
    return spawned.child;
  }

  // Standard input is the null device unless a test asks for a pipe, and output is a pipe in each
  // case.
  std::shared_ptr<ChildProcess> script(std::string_view body, Stream input = Stream::null) {
    SpawnOptions options;
    options.executable = tools.write("tool", body);
    options.input = input;
    options.output = Stream::pipe;
    return start(options);
  }

  // Reads up to the end of the output, so it blocks until the writers have closed it. The data
  // outcome also shows that the output stayed within 1 MiB.
  static std::string outputOf(ChildProcess& child) {
    ReadResult read = child.readToEnd(Output::output, 1 << 20, uptime() + kLongWait);
    EXPECT_EQ(read.outcome, ReadOutcome::data);
    return read.bytes;
  }

  // Waits (in real time, boundedly) until `pid` is no longer a child of this process.
  static bool reapedWithin(pid_t pid, std::chrono::seconds bound) {
    auto limit = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < limit) {
      siginfo_t info{};
      // WNOWAIT leaves an ended child in place, so this check cannot do the reaping it is looking
      // for. ECHILD is the sign that someone else did it.
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  FakeTools tools;
};

TEST_F(Processes, ChildGetsItsArgumentsEnvironmentAndFolder) {
  SpawnOptions options;
  options.executable =
      tools.write("gareum-learn", "for a in \"$@\"; do echo \"[$a]\"; done; echo \"$GAREUM_X|$HOME\"; pwd");
  // The spaces and the empty string show that arguments pass through unsplit: each one comes back
  // in its own brackets, the empty one as [].
  options.arguments = {"--state", "/path with spaces/Learning", "", "source", "list"};
  // A given environment replaces the inherited one, so HOME is empty and the echoed line ends
  // right after the bar.
  options.environment = std::vector<std::string>{"GAREUM_X=예"};
  options.workingFolder = tools.folder();
  options.output = Stream::pipe;
  std::shared_ptr<ChildProcess> child = start(options);
  ASSERT_TRUE(child);
  EXPECT_EQ(outputOf(*child), "[--state]\n[/path with spaces/Learning]\n[]\n[source]\n[list]\n예|\n" +
                                  std::filesystem::canonical(tools.folder()).string() + "\n");
  EXPECT_EQ(child->wait(uptime() + kLongWait), (ExitStatus{0, 0}));
  EXPECT_FALSE(child->running());
}

TEST_F(Processes, InputAndOutputPipesCarryLinesBothWays) {
  std::shared_ptr<ChildProcess> child =
      script("while read line; do echo \"reply $line\"; done; echo done >&2; exit 3", Stream::pipe);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->write("one\n"), std::nullopt);
  // Reading the first reply before the second line is sent keeps the replies apart, since one read
  // may return everything that is waiting.
  ReadResult first = child->readSome(Output::output, 100, uptime() + kLongWait);
  EXPECT_EQ(first.outcome, ReadOutcome::data);
  EXPECT_EQ(first.bytes, "reply one\n");
  EXPECT_EQ(child->write("two\n"), std::nullopt);
  // End of input ends the script's loop, which lets it reach exit 3; with the pipe open it would
  // wait for another line.
  child->closeInput();
  EXPECT_EQ(child->write("late\n"), EBADF);
  EXPECT_EQ(outputOf(*child), "reply two\n");
  EXPECT_EQ(child->readSome(Output::output, 100).outcome, ReadOutcome::end);
  EXPECT_EQ(child->descriptor(Output::error), -1);  // standard error went to the null device
  EXPECT_EQ(child->readSome(Output::error, 100).outcome, ReadOutcome::failed);
  EXPECT_EQ(child->wait(uptime() + kLongWait), (ExitStatus{3, 0}));
}

TEST_F(Processes, NullInputReadsAsEndOfFile) {
  // cat ends at once with status 0 on the null device. No input pipe exists, so the write below
  // gives EBADF.
  std::shared_ptr<ChildProcess> child = script("cat; echo \"end $?\"");
  ASSERT_TRUE(child);
  EXPECT_EQ(outputOf(*child), "end 0\n");
  EXPECT_EQ(child->write("x"), EBADF);
}

TEST_F(Processes, ReadToEndStopsOnePastTheLimit) {
  // The limit itself is allowed: 4096 bytes under a limit of 4096 are data, and 4097 are overLimit
  // with all 4097 returned. Zero covers empty output, and 4 MiB is more than a pipe normally
  // holds, so it takes several reads.
  for (std::size_t size : {std::size_t{0}, std::size_t{4096}, std::size_t{4 << 20}}) {
    SCOPED_TRACE(size);
    std::shared_ptr<ChildProcess> exact = script("head -c " + std::to_string(size) + " /dev/zero");
    ASSERT_TRUE(exact);
    ReadResult whole = exact->readToEnd(Output::output, size, uptime() + kLongWait);
    EXPECT_EQ(whole.outcome, ReadOutcome::data);
    EXPECT_EQ(whole.bytes.size(), size);

    // The sleep keeps the pipe open after the extra byte, so the result must come from the byte
    // count and not from the end of the output.
    std::shared_ptr<ChildProcess> over =
        script("head -c " + std::to_string(size + 1) + " /dev/zero; exec sleep 30");
    ASSERT_TRUE(over);
    ReadResult cut = over->readToEnd(Output::output, size, uptime() + kLongWait);
    EXPECT_EQ(cut.outcome, ReadOutcome::overLimit);
    EXPECT_EQ(cut.bytes.size(), size + 1);
    EXPECT_TRUE(over->kill());
  }
}

TEST_F(Processes, DeadlinesEndWaitsOnAChildThatSleeps) {
  std::shared_ptr<ChildProcess> child = script("exec sleep 30", Stream::pipe);
  ASSERT_TRUE(child);
  double start = uptime();
  ReadResult read = child->readSome(Output::output, 100, start + 0.2);
  EXPECT_EQ(read.outcome, ReadOutcome::timedOut);
  EXPECT_GE(uptime() - start, 0.2);
  // No value means that the deadline passed with the child still running; it is left alone and can
  // be waited for again.
  EXPECT_EQ(child->wait(uptime() + 0.1), std::nullopt);
  EXPECT_TRUE(child->running());
  EXPECT_TRUE(child->terminate());
  // A child ended by a signal has -1 as its exit code and the signal as the second field.
  EXPECT_EQ(child->wait(uptime() + kLongWait), (ExitStatus{-1, SIGTERM}));
  EXPECT_FALSE(child->terminate());  // reaped: nothing is signalled any more
  EXPECT_FALSE(child->kill());
}

TEST_F(Processes, EndedChildrenStayUnreapedUntilAsked) {
  std::shared_ptr<ChildProcess> child = script("read line; exit 4", Stream::pipe);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->ended());
  // awaitEnd reports the end without reaping. The child therefore stays a zombie, state Z, until
  // wait collects its status, and only then does its process id disappear.
  EXPECT_FALSE(child->awaitEnd(uptime() + 0.05));
  child->closeInput();
  EXPECT_TRUE(child->awaitEnd(uptime() + kLongWait));
  EXPECT_TRUE(child->ended());
  EXPECT_EQ(test::process_state(child->pid()), "Z");  // its process id is still taken
  EXPECT_EQ(child->wait(uptime() + kLongWait), (ExitStatus{4, 0}));
  EXPECT_TRUE(child->ended());
  EXPECT_EQ(test::process_state(child->pid()), "");
}

TEST_F(Processes, GroupSignalsReachEveryProcessOfTheGroup) {
  SpawnOptions options;
  // The member sleeps; the leader then ignores SIGTERM and sleeps too once the member is gone.
  options.executable = tools.write("gareum-ai", "sleep 30 & trap '' TERM; echo $!; wait; exec sleep 30");
  options.output = Stream::pipe;
  options.newProcessGroup = true;
  std::shared_ptr<ChildProcess> leader = start(options);
  ASSERT_TRUE(leader);
  // The script prints the sleeper's process id after setting its trap, so once this line has
  // arrived the leader is known to ignore SIGTERM.
  ReadResult line = leader->readSome(Output::output, 100, uptime() + kLongWait);
  ASSERT_EQ(line.outcome, ReadOutcome::data);
  pid_t grandchild = std::stoi(line.bytes);
  EXPECT_EQ(::getpgid(grandchild), leader->pid());
  EXPECT_TRUE(ChildProcess::processGroupExists(leader->pid()));
  EXPECT_NE(leader->pid(), ChildProcess::ownProcessGroup());
  EXPECT_TRUE(ChildProcess::processGroupExists(ChildProcess::ownProcessGroup()));
  EXPECT_EQ(::getpgid(ChildProcess::ownProcessId()), ChildProcess::ownProcessGroup());

  EXPECT_TRUE(leader->signalGroup(SIGTERM));
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // An empty state means the grandchild is gone entirely, which takes the leader's own wait to
  // reap it; a zombie would still show a state.
  while (!test::process_state(grandchild).empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::process_state(grandchild), "");
  // The leader outlives the SIGTERM that ended its member, so the group needs SIGKILL, which
  // cannot be ignored.
  EXPECT_EQ(leader->wait(uptime() + 0.2), std::nullopt);
  EXPECT_TRUE(leader->signalGroup(SIGKILL));
  EXPECT_EQ(leader->wait(uptime() + kLongWait), (ExitStatus{-1, SIGKILL}));

  // A child in the application's group leads no group of its own.
  std::shared_ptr<ChildProcess> plain = script("exit 0");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(ChildProcess::processGroupExists(plain->pid()));
  EXPECT_FALSE(plain->signalGroup(SIGTERM));
  // For the system call, group 0 means the caller's own group, so passing it on would signal this
  // test program; it is refused instead.
  EXPECT_FALSE(ChildProcess::signalProcessGroup(0, SIGTERM));
}

TEST_F(Processes, BrokenPipesAreErrorsHereAndSignalsInTheChild) {
  std::shared_ptr<ChildProcess> gone = script("exit 0", Stream::pipe);
  ASSERT_TRUE(gone);
  // Waiting first makes sure that the reading end is closed, as an earlier write could still land
  // in the pipe's buffer.
  EXPECT_EQ(gone->wait(uptime() + kLongWait), (ExitStatus{0, 0}));
  EXPECT_EQ(gone->write("to nobody\n"), EPIPE);  // and this process goes on

  std::shared_ptr<ChildProcess> writer = script("while :; do echo x; done");
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->readSome(Output::output, 1, uptime() + kLongWait).outcome, ReadOutcome::data);
  writer->closeOutput(Output::output);
  // An ignored signal stays ignored across exec, so this ending shows that the child got the
  // default action for SIGPIPE back, although this process ignores it. Otherwise the endless loop
  // would go on with failing writes.
  EXPECT_EQ(writer->wait(uptime() + kLongWait), (ExitStatus{-1, SIGPIPE}));
}

TEST_F(Processes, StartFailuresAreReported) {
  SpawnOptions missing;
  missing.executable = tools.folder() / "gareum-assist";
  ChildProcess::Spawned none = ChildProcess::spawn(missing);
  EXPECT_FALSE(none.child);
  EXPECT_EQ(none.number, ENOENT);
  EXPECT_EQ(none.description(), "start child process: No such file or directory");

  SpawnOptions notExecutable;
  // The file exists but has no execute bit, which tells EACCES apart from the ENOENT above.
  notExecutable.executable = tools.write("plain", "exit 0", 0644);
  EXPECT_EQ(ChildProcess::spawn(notExecutable).number, EACCES);
}

TEST_F(Processes, NoDescriptorOfTheApplicationLeaksIntoAChild) {
  UniqueFd opened(::open("/dev/null", O_RDONLY));  // without close-on-exec
  // Duplicates to the lowest free number from 50 up, well away from the few descriptors ls has
  // itself, so finding it in the listing could only mean a leak. F_DUPFD leaves close-on-exec off.
  UniqueFd inheritable(::fcntl(opened.get(), F_DUPFD, 50));
  ASSERT_GE(inheritable.get(), 50);
  SpawnOptions options;
  options.executable = "/bin/ls";
  options.arguments = {"-1", "/proc/self/fd"};
  options.output = Stream::pipe;
  options.error = Stream::pipe;
  std::shared_ptr<ChildProcess> child = start(options);
  ASSERT_TRUE(child);
  std::string listed = outputOf(*child);
  std::vector<std::string> descriptors;
  for (std::size_t at = 0, next; (next = listed.find('\n', at)) != std::string::npos; at = next + 1)
    descriptors.push_back(listed.substr(at, next - at));
  // 0–2 and the folder ls reads.
  EXPECT_THAT(descriptors, Contains("0"));
  EXPECT_THAT(descriptors, Not(Contains(std::to_string(inheritable.get()))));
  EXPECT_LE(descriptors.size(), 4u);
}

TEST_F(Processes, AChildLetGoIsStillReapedWhenItEnds) {
  pid_t pid;
  {
    std::shared_ptr<ChildProcess> child = script("read line; exit 0", Stream::pipe);
    ASSERT_TRUE(child);
    // The number is kept because the handle goes away with the scope, and the check afterwards
    // needs something to ask about.
    pid = child->pid();
  }  // closing its input ends it, after its owner went away
  EXPECT_TRUE(reapedWithin(pid, std::chrono::seconds(60)));
}

TEST_F(Processes, OutputIsWatchedOnTheMainQueue) {
  FakeMainQueue queue;
  std::shared_ptr<ChildProcess> child = script("echo first; read line; echo \"second $line\"", Stream::pipe);
  ASSERT_TRUE(child);
  std::string received;
  bool ended = false;
  // The callback refers to the variable being assigned here so that it can cancel itself. It runs
  // from runUntil below, when the assignment is done.
  WorkItem watch = queue.watchReadable(child->descriptor(Output::output), [&] {
    ReadResult read = child->readSome(Output::output, 100, uptime());  // only what is there
    if (read.outcome == ReadOutcome::data)
      received += read.bytes;
    if (read.outcome == ReadOutcome::end) {
      ended = true;
      // A pipe at its end stays readable, so without the cancel the callback would be called again
      // and again.
      watch.cancel();
    }
  });
  ASSERT_TRUE(queue.runUntil([&] { return received == "first\n"; }));
  EXPECT_EQ(child->write("x\n"), std::nullopt);
  ASSERT_TRUE(queue.runUntil([&] { return ended; }));
  EXPECT_EQ(received, "first\nsecond x\n");
}

TEST_F(Processes, WatchdogOnVirtualTimeEndsAChildThatNeverAnswers) {
  // The block on the serial queue stops in a read, so it needs a thread of its own; on the test's
  // thread nobody would be left to advance the time.
  FakeMainQueue queue({.workers = FakeMainQueue::Workers::threads});
  std::shared_ptr<ChildProcess> child = script("exec sleep 30", Stream::pipe);
  ASSERT_TRUE(child);
  std::shared_ptr<Queue> tool = queue.makeSerialQueue("Gareum.personal-expressions");
  std::optional<ReadResult> reply;
  std::optional<ExitStatus> status;
  double start = uptime();
  double answeredAt = 0;
  tool->async([&] {
    // Scheduled on the global queue, since the serial queue is held by the blocking read and could
    // not run it.
    WorkItem watchdog = queue.globalQueue().after(3.0, [child] { child->terminate(); });
    ReadResult read = child->readSome(Output::output, 100);  // blocks until the watchdog ends the child
    watchdog.cancel();
    std::optional<ExitStatus> exit = child->wait();
    // The results go back through the main queue, so the locals are written on the thread that
    // drives it and not on the worker.
    queue.async([&, read, exit] {
      reply = read;
      status = exit;
      answeredAt = uptime() - start;
    });
  });
  queue.runUntilIdle();
  // Stops just short of the 3.0 seconds to show that the child is still running; the next 0.001
  // makes the watchdog due. The pipe then closes with the child, and the read returns end.
  queue.advance(2.999);
  EXPECT_TRUE(child->running());
  queue.advance(0.001);
  ASSERT_TRUE(queue.runUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->outcome, ReadOutcome::end);
  EXPECT_EQ(status, (ExitStatus{-1, SIGTERM}));
  EXPECT_NEAR(answeredAt, 3.0, 1e-9);
}

}  // namespace
}  // namespace gareum::platform
