// The fatal-error report: the Linux report's line and stop, and the fake that tests install.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fatal_error.h"
#include "platform/fatal_error_fake.h"

namespace gareum::platform {
namespace {

using ::testing::HasSubstr;

// Checks that a fatal error is reported with its place and never returns to its caller. The real
// report aborts, so it runs in a child process whose error output is matched; the fake records
// each report and throws FatalErrorStopped, which lets a test go on.
TEST(FatalError, LinuxReportWritesMessageAndPlaceThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(fatalError("engine fault: 세션"),
               "Fatal error: engine fault: 세션 \\(.*fatal_error_test\\.cpp:[0-9]+, .*\\)");
}

TEST(FatalError, FakeKeepsEachReportAndUnwindsInsteadOfStopping) {
  FakeFatalErrorReport fake;
  int line = 0;
  try {
    // The call is on the next line, hence the + 1; the two lines have to stay together for the
    // check of reports[0].line.
    line = __LINE__ + 1;
    fatalError("first");
  } catch (const FatalErrorStopped& stopped) {
    EXPECT_EQ(stopped.message, "first");
  }
  EXPECT_THROW(fatalError("second"), FatalErrorStopped);
  auto reports = fake.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, "first");
  EXPECT_THAT(reports[0].file, HasSubstr("fatal_error_test.cpp"));
  EXPECT_EQ(reports[0].line, static_cast<unsigned>(line));
  EXPECT_THAT(reports[0].function, HasSubstr("TestBody"));
  EXPECT_EQ(reports[1].message, "second");
}

TEST(FatalError, FakePutsBackTheReportItReplaced) {
  FatalErrorReport* before = &fatalErrorReport();
  {
    // Fakes nest: each puts back the one before it, so they must end in reverse order, as scopes
    // do.
    FakeFatalErrorReport outer;
    {
      FakeFatalErrorReport inner;
      EXPECT_EQ(&fatalErrorReport(), &inner);
    }
    EXPECT_EQ(&fatalErrorReport(), &outer);
  }
  EXPECT_EQ(&fatalErrorReport(), before);
}

}  // namespace
}  // namespace gareum::platform
