// The fakes' records over a long run: a document typed into for tens of thousands of calls keeps its
// most recent calls, newest last, and no more than twice what it keeps.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake_log.h"
#include "platform/sim_document_fake.h"

namespace gareum::platform {

TEST(FakeLog, ALongRunKeepsTheMostRecentCalls) {
  SimDocument document;
  constexpr int kCalls = 50'000;
  for (int call = 0; call < kCalls; ++call)
    document.insertText(call + 1 == kCalls ? u"last" : u"x", Range::none());
  const std::vector<HostCall>& calls = document.calls();
  EXPECT_GE(calls.size(), kFakeLogKept);
  EXPECT_LE(calls.size(), 2 * kFakeLogKept);
  EXPECT_NE(calls.back().describe().find("last"), std::string::npos) << calls.back().describe();
  EXPECT_EQ(document.text().size(), static_cast<std::size_t>(kCalls - 1 + 4));  // every call took effect
}

}  // namespace gareum::platform
