// The engine's records: equality and hashing over every field.
#include <gtest/gtest.h>

#include <functional>

#include "records.h"

namespace gareum::engine {
namespace {

TEST(EngineRecords, EqualRecordsHashAlikeAndEveryFieldCounts) {
  KeyResult base{"a", "b", true, "c", false, "d", "e", "f", true, false, false, "g", "h"};
  KeyResult other = base;
  EXPECT_EQ(std::hash<KeyResult>{}(base), std::hash<KeyResult>{}(other));
  other.lookback_new = "i";
  EXPECT_NE(base, other);
  EXPECT_NE(std::hash<KeyResult>{}(base), std::hash<KeyResult>{}(other));

  SyncOutcome outcome;
  outcome.peers.push_back(SyncPeer{"1", "Mac", "macOS", 5});
  SyncOutcome later = outcome;
  later.peers[0].written = 6;
  EXPECT_NE(outcome, later);
  EXPECT_NE(std::hash<SyncOutcome>{}(outcome), std::hash<SyncOutcome>{}(later));
  // Lists of texts keep their boundaries: ["ab"] is not ["a", "b"].
  EXPECT_NE(std::hash<DictionaryInfo>{}(DictionaryInfo{{"ab"}, {}, 0, 0, 0}),
            std::hash<DictionaryInfo>{}(DictionaryInfo{{"a", "b"}, {}, 0, 0, 0}));
}

}  // namespace
}  // namespace gareum::engine
