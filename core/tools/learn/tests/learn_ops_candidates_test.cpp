// The candidate commands: the list reply, registering, unregistering and rejecting.
#include <gtest/gtest.h>

#include "learn_fixture.h"
#include "ops.h"
#include "state.h"

namespace gareum_learn::ops {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using testing::Home;
using testing::WriteBlocker;

// Every candidate built here is of kind "keep", and the fields not passed in keep their defaults.
// The word and the keys are separate arguments because the tests need candidates whose keys differ
// only in letter case.
state::Candidate candidate(std::string id, std::string word, std::string keys, std::string status) {
  state::Candidate made;
  made.id = std::move(id);
  made.kind = "keep";
  made.word = std::move(word);
  made.keys = std::move(keys);
  made.status = std::move(status);
  return made;
}

class CandidateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    state::Candidate listed = candidate("c-1", "hello", "hello", "pending");
    listed.examples = 5;
    listed.documents = 2;
    listed.days = 1;
    listed.conflicts = {"ㅗ디ㅣㅐ"};
    // Stored as s-b before s-a, while the reply lists the sources as s-a, s-b, so the list command
    // has to sort them.
    listed.support = {{"s-b", 2}, {"s-a", 3}};
    listed.dev = {4, 0, 0, true};
    state::Candidate stale = candidate("c-2", "world", "world", "pending");
    // The stored result is good, yet the list reports dev_ok as false for this candidate: being
    // stale overrides it.
    stale.dev.ok = true;
    stale.stale = true;
    // Two records share the id c-1, one pending and one archived, so a command that matched by id
    // alone could act on the wrong one. The keys of c-3 and c-4 are the same apart from their
    // case.
    store.save_candidates({listed, stale, candidate("c-3", "Seoul", "SEOUL", "registered"),
                           candidate("c-4", "seoul", "seoul", "pending"),
                           candidate("c-1", "x", "x", "archived")});
    state::State state = state::new_state();
    // The state's registered list stays empty although c-3 has the status registered, which lets
    // the tests tell a count of statuses from a count of stored digests.
    state.rejected = {"earlier"};
    store.save_state(state);
  }

  // Reads the file anew and keeps its order, so a comparison shows both the new statuses and that
  // no record moved.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    auto candidates = store.candidates();
    for (const state::Candidate& c : *candidates)
      out.push_back(c.id + ":" + c.status);
    return out;
  }

  Home home;
  // Has to follow home, because members are initialised in the order of their declaration and this
  // one takes its path from there.
  state::Store store{home.paths.state};
};

TEST_F(CandidateCommands, TheListShowsThePendingOnesAndCountsTheDecisions) {
  auto listed = home.learner().candidates_list();
  ASSERT_TRUE(listed.ok());
  // Only c-1, c-2 and c-4 are pending. The count of one registered comes from the status of c-3,
  // as the state holds no digest for it, and the one rejected is the state's "earlier".
  EXPECT_EQ(
      listed->dump(),
      R"({"candidates":[{"conflicts":["ㅗ디ㅣㅐ"],"days":1,"dev_improvements":4,"dev_ok":true,"documents":2,)"
      R"("examples":5,"id":"c-1","kind":"keep","sources":["s-a","s-b"],"stale":false,"word":"hello"},)"
      R"({"conflicts":[],"days":0,"dev_improvements":0,"dev_ok":false,"documents":0,"examples":0,"id":"c-2",)"
      R"("kind":"keep","sources":[],"stale":true,"word":"world"},)"
      R"({"conflicts":[],"days":0,"dev_improvements":0,"dev_ok":false,"documents":0,"examples":0,"id":"c-4",)"
      R"("kind":"keep","sources":[],"stale":false,"word":"seoul"}],)"
      R"("ok":true,"registered":1,"rejected":1,"schema_version":1})");

  // Missing files count as empty ones: the reply is a normal one with zero counts, not an error.
  fs::remove(home.paths.state / "candidates.json");
  fs::remove(home.paths.state / "state.json");
  EXPECT_EQ(home.learner().candidates_list()->dump(),
            R"({"candidates":[],"ok":true,"registered":0,"rejected":0,"schema_version":1})");
}

TEST_F(CandidateCommands, EachCommandFindsOnlyTheStatusItActsOn) {
  std::string before = read_file(home.paths.state / "candidates.json");
  // c-3 is already registered, so it can be neither registered nor rejected. c-1 exists only as
  // pending and archived, so it can't be unregistered, and c-9 is in no record. A wrong status
  // gives the same code as an unknown id.
  EXPECT_EQ(home.learner().candidates_register("c-3").code(), codes::not_found);
  EXPECT_EQ(home.learner().candidates_reject("c-3").code(), codes::not_found);
  EXPECT_EQ(home.learner().candidates_unregister("c-1").code(), codes::not_found);
  EXPECT_EQ(home.learner().candidates_register("c-9").code(), codes::not_found);
  EXPECT_EQ(read_file(home.paths.state / "candidates.json"), before);

  auto registered = home.learner().candidates_register("c-1");
  ASSERT_TRUE(registered.ok());
  EXPECT_EQ(registered->dump(), R"({"id":"c-1","kind":"keep","ok":true,"schema_version":1,"word":"hello"})");
  EXPECT_EQ(ids(), (std::vector<std::string>{"c-1:registered", "c-2:pending", "c-3:registered", "c-4:pending",
                                             "c-1:archived"}));
  // Registering adds the digest of this candidate's keys alone. The list isn't rebuilt from the
  // statuses, or c-3 would be in it as well.
  EXPECT_EQ(store.state()->registered, std::vector<std::string>{state::keys_digest("hello")});
}

TEST_F(CandidateCommands, KeysStayProtectedWhileAnyCandidateWithThemIsRegistered) {
  std::string seoul = state::keys_digest("seoul");
  ASSERT_TRUE(home.learner().candidates_register("c-4").ok());
  EXPECT_EQ(store.state()->registered, std::vector<std::string>{seoul});  // once for both

  // c-4 is still registered with the same digest, so the digest has to stay. Only when c-4 goes
  // too does nobody need it.
  ASSERT_TRUE(home.learner().candidates_unregister("c-3").ok());
  EXPECT_EQ(store.state()->registered, std::vector<std::string>{seoul});
  ASSERT_TRUE(home.learner().candidates_unregister("c-4").ok());
  EXPECT_TRUE(store.state()->registered.empty());
  EXPECT_EQ(ids(), (std::vector<std::string>{"c-1:pending", "c-2:pending", "c-3:pending", "c-4:pending",
                                             "c-1:archived"}));
}

TEST_F(CandidateCommands, ARejectionIsRecordedBeforeTheCandidateGoes) {
  std::string digest = state::word_digest("keep", "hello");
  {
    WriteBlocker blocked(home.paths.state / "candidates.json");
    EXPECT_EQ(home.learner().candidates_reject("c-1").code(), codes::state_unavailable);
  }
  // The state is written first, so the digest is there although the candidate file could not be.
  // In the opposite order a failure between the two writes would lose the decision along with the
  // candidate.
  EXPECT_EQ(store.state()->rejected, (std::vector<std::string>{"earlier", digest}));
  EXPECT_EQ(store.candidates()->size(), 5u);

  // The repeated rejection finds its digest already recorded and doesn't add it again. It removes
  // the pending c-1 and leaves the archived one with the same id.
  auto rejected = home.learner().candidates_reject("c-1");
  ASSERT_TRUE(rejected.ok());
  EXPECT_EQ(rejected->dump(), R"({"id":"c-1","ok":true,"schema_version":1})");
  EXPECT_EQ(store.state()->rejected, (std::vector<std::string>{"earlier", digest}));
  EXPECT_EQ(ids(),
            (std::vector<std::string>{"c-2:pending", "c-3:registered", "c-4:pending", "c-1:archived"}));
  EXPECT_EQ((*home.learner().candidates_list())["rejected"], 2);
}

TEST_F(CandidateCommands, AnUnreadableFileChangesNothing) {
  // Valid JSON of the wrong shape. The rejection writes the state before the candidates, so it
  // must have read the candidates before that, or state.json would change here.
  gareum::test::write_file(home.paths.state / "candidates.json", "{}");
  std::string state_before = read_file(home.paths.state / "state.json");
  EXPECT_EQ(home.learner().candidates_list().code(), codes::state_corrupt);
  EXPECT_EQ(home.learner().candidates_register("c-1").code(), codes::state_corrupt);
  EXPECT_EQ(home.learner().candidates_reject("c-1").code(), codes::state_corrupt);
  EXPECT_EQ(read_file(home.paths.state / "state.json"), state_before);
}

}  // namespace
}  // namespace gareum_learn::ops
