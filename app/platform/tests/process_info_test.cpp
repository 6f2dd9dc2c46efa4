// The process info of this machine.
#include "platform/process_info.h"

#include <gtest/gtest.h>

#include <cctype>

namespace gareum::platform {
namespace {

// Checks the form of random UUIDs, 32 upper-case hexadecimal digits and 4 hyphens making 36
// characters, and the command line kept by setCommandLine for arguments().
TEST(ProcessInfo, RandomUuidsAreCanonicalUpperCaseAndDiffer) {
  std::string first = processInfo().randomUUID();
  ASSERT_EQ(first.size(), 36u);
  for (std::size_t index = 0; index < first.size(); ++index) {
    char c = first[index];
    if (index == 8 || index == 13 || index == 18 || index == 23)
      EXPECT_EQ(c, '-');
    else
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << first;
  }
  EXPECT_NE(first, processInfo().randomUUID());
}

TEST(ProcessInfo, ArgumentsLeaveOutTheProgramName) {
  const char* argv[] = {"Gareum", "--settings-history", "5"};
  setCommandLine(3, argv);
  EXPECT_EQ(processInfo().arguments(), (std::vector<std::string>{"--settings-history", "5"}));
  // The count decides, not the array: with 0 even the program name is absent, and the result is
  // empty rather than an underflow of 0 - 1.
  setCommandLine(0, argv);
  EXPECT_TRUE(processInfo().arguments().empty());
}

}  // namespace
}  // namespace gareum::platform
