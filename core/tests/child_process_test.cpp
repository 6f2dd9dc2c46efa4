// The test programs' child-process runner, driven with the system shell.
#include "child_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace gareum::test {
namespace {

// Runs shell scripts and small programs as child processes and checks what comes back: both
// outputs, exit status, ending signal and elapsed time. Most tests call run, which takes input,
// options and a deadline at once and returns a Result. Two hold a Child instead and talk to it
// step by step.
std::vector<std::string> shell(const std::string& script) {
  return {"/bin/sh", "-c", script};
}

TEST(ChildProcess, RunGivesBothOutputsAndTheExitCode) {
  Result result = run(shell("cat; echo oops >&2; exit 3"), "hello");
  EXPECT_EQ(result.out, "hello");
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.signal, 0);
  EXPECT_FALSE(result.timed_out);
}

TEST(ChildProcess, LargeInputAndOutputsDoNotBlockEachOther) {
  // One MiB is more than a Linux pipe holds by default. tee writes each block to both outputs, so
  // a runner that sent all input before reading, or drained one output first, would hang.
  std::string input(1 << 20, 'x');
  Result result = run(shell("tee /dev/stderr"), input);
  EXPECT_EQ(result.out.size(), input.size());
  EXPECT_EQ(result.err.size(), input.size());
  EXPECT_EQ(result.status, 0);
}

TEST(ChildProcess, SignalThatEndsTheChildIsReported) {
  Result result = run(shell("kill -TERM $$"));
  EXPECT_EQ(result.signal, SIGTERM);
  // A signal also shows in status, the way a shell reports it: SIGTERM is 15, so 143.
  EXPECT_EQ(result.status, 128 + SIGTERM);
}

TEST(ChildProcess, ChildStillRunningAtTheDeadlineIsKilled) {
  // With exec, sleep takes the shell's place, so the kill hits it directly and no grandchild keeps
  // the pipes open.
  Result result = run(shell("exec sleep 30"), "", {}, milliseconds(200));
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_GE(result.elapsed, milliseconds(200));
  EXPECT_LT(result.elapsed, milliseconds(10000));
}

TEST(ChildProcess, EnvironmentIsReplacedOrExtended) {
  ChildOptions only{.environment = {"ONLY=1"}, .inherit_environment = false};
  EXPECT_EQ(run({"/usr/bin/env"}, "", only).out, "ONLY=1\n");

  ::setenv("GAREUM_CHILD_TEST", "outer", 1);
  ::setenv("GAREUM_CHILD_KEPT", "kept", 1);
  Result extended = run(shell("echo $GAREUM_CHILD_TEST $GAREUM_CHILD_KEPT"), "",
                        {.environment = {"GAREUM_CHILD_TEST=inner"}});
  EXPECT_EQ(extended.out, "inner kept\n");
  ::unsetenv("GAREUM_CHILD_TEST");
  ::unsetenv("GAREUM_CHILD_KEPT");
}

TEST(ChildProcess, RunsInTheGivenFolder) {
  TempFolder folder;
  Result result = run(shell("pwd -P"), "", {.working_directory = folder.path()});
  EXPECT_EQ(result.out, std::filesystem::canonical(folder.path()).string() + "\n");
}

TEST(ChildProcess, LinesAndBytesAsTheChildWritesThem) {
  // The second read meets end of input once finish closes the pipe, which makes the script exit
  // with 4.
  Child child(shell("read request; echo \"got $request\"; printf abc; read rest || exit 4"));
  ASSERT_TRUE(child.send("one\n"));
  EXPECT_EQ(child.line(), "got one");
  EXPECT_EQ(child.read(3), "abc");
  EXPECT_EQ(child.line(milliseconds(100)), std::nullopt) << "no line is complete yet";
  EXPECT_EQ(child.finish(), 4);
  EXPECT_EQ(child.line(), std::nullopt);
}

TEST(ChildProcess, StandardInputCanStartClosed) {
  Result result = run(shell("if [ -e /proc/self/fd/0 ]; then echo open; else echo closed; fi"), "",
                      {.close_stdin = true});
  EXPECT_EQ(result.out, "closed\n");
}

TEST(ChildProcess, ChildWritingToAnUnreadOutputGetsTheDefaultSigpipe) {
  // An ignored SIGPIPE survives exec; the shell would then get a write error instead of dying.
  Result result = run(shell("echo lost"), "", {.unread_stdout = true});
  EXPECT_EQ(result.signal, SIGPIPE);
}

TEST(ChildProcess, WritingToAChildThatStoppedReadingFails) {
  Child child(shell("exec <&-; echo ready; exec sleep 30"));
  // Waiting for this line ensures the child has closed its input before the send.
  ASSERT_EQ(child.line(), "ready");
  EXPECT_FALSE(child.send(std::string(1 << 20, 'x')));
}

TEST(ChildProcess, BeforeExecRunsInTheChild) {
  // /bin/true exits with 0, so 7 can come only from the hook.
  Result result = run({"/bin/true"}, "", {.before_exec = [] { ::_exit(7); }});
  EXPECT_EQ(result.status, 7);
}

}  // namespace
}  // namespace gareum::test
