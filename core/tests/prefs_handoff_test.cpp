// The deferred-learning hand-off: taking and confirming batches, the flags, snapshots and their installation.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "prefs.h"
#include "test_support.h"

namespace gareum::prefs {

// Reaches the store's lock and doubt flag, which no public operation holds for long.
struct WordPreferencesProbe {
  // Hands out the store's own mutex by reference, so that a test can make the store look busy for
  // as long as it needs.
  static std::mutex& mutex(WordPreferences& preferences) { return preferences.mutex_; }
  // Sets the flag without taking the lock, so it may be called only while no other thread uses the
  // store. Afterwards the flags read as unknown and an installation reports Busy.
  static void doubt(WordPreferences& preferences) { preferences.in_doubt_ = true; }
};

namespace prefs_handoff_test {
namespace {

using gareum::test::word_for;

// A context is given as the hexadecimal SHA-256 of a text. The empty string stands for no context,
// and other text such as "ABC" is refused on installation.
const std::string kContext = digest::sha256_hex("앞");

LearningChoice choice(int n, bool korean = true, std::string context = "") {
  return LearningChoice{word_for(n), word_for(n), std::move(context), korean};
}

// The weights follow the language: 1.0 on the chosen side and 0.0 on the other. The keys are
// copied before raw is moved away.
LearnedWord entry(std::string raw, std::int64_t sequence, bool korean = true, std::string context = "") {
  std::string keys = raw;
  return LearnedWord{std::move(raw),     std::move(keys),   korean, sequence, std::move(context),
                     korean ? 1.0 : 0.0, korean ? 0.0 : 1.0};
}

// Queues `count` choices on a deferred store.
void queue(WordPreferences& preferences, int count, int first = 0) {
  // The number decides the content: even numbers are Korean, and multiples of three carry the
  // context. Tests that spell out expected choices repeat both formulas and have to change with
  // them.
  for (int n = first; n < first + count; ++n)
    ASSERT_TRUE(preferences.remember(word_for(n), word_for(n), n % 2 == 0, n % 3 ? "" : kContext));
}

// Holds the store's mutex on another thread for the life of the object.
class HeldElsewhere {
 public:
  // A second thread is needed because try_lock on a std::mutex that the calling thread already
  // holds is undefined. The constructor returns once the mutex is really held, so what follows is
  // sure to meet a busy store.
  explicit HeldElsewhere(WordPreferences& preferences) {
    // Started in the body rather than in the member initializer list, because thread_ is declared
    // before the signal mutex, the condition variable and the flags that the new thread uses.
    thread_ = std::thread([this, &preferences] {
      std::lock_guard<std::mutex> held(WordPreferencesProbe::mutex(preferences));
      std::unique_lock<std::mutex> lock(signal_);
      holding_ = true;
      changed_.notify_all();
      // Waiting gives up signal_ but not the store's mutex, so the constructor and destructor can
      // reach the flags while the store stays locked.
      changed_.wait(lock, [this] { return release_; });
    });
    std::unique_lock<std::mutex> lock(signal_);
    // The predicate covers a thread that has set the flag and notified before this wait begins.
    changed_.wait(lock, [this] { return holding_; });
  }
  ~HeldElsewhere() {
    {
      std::lock_guard<std::mutex> lock(signal_);
      release_ = true;
    }
    changed_.notify_all();
    // Joining makes sure that the store's mutex is free again when the object is gone. Destroying
    // a std::thread that is still joinable would end the program.
    thread_.join();
  }

 private:
  std::thread thread_;
  std::mutex signal_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool release_ = false;
};

TEST(PrefsHandoff, TakeReturnsQueuedChoicesInOrder) {
  WordPreferences preferences;
  EXPECT_FALSE(preferences.take_learning());
  preferences.defer_learning(true);
  queue(preferences, 8);
  // Under deferral, remember() reports success but learns nothing yet. The entries appear when the
  // batch is confirmed.
  EXPECT_EQ(preferences.count(), 0u);

  auto batch = preferences.take_learning();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->owner(), preferences.identity());
  std::vector<LearningChoice> expected;
  for (int n = 0; n < 8; ++n)
    expected.push_back(choice(n, n % 2 == 0, n % 3 ? "" : kContext));
  EXPECT_EQ(preferences.confirm_learning(*batch), expected);
  // Taking the batch emptied the queue, and confirming it put nothing back.
  EXPECT_FALSE(preferences.take_learning());

  std::ostringstream printed;
  printed << *batch;
  EXPECT_EQ(printed.str(), "LearningBatch { redacted }");
}

// Eight choices fit. The ninth is refused and costs the eight before it as well, since the next
// take returns nothing. After that take the queue works again.
TEST(PrefsHandoff, OverflowedQueueYieldsNothingOnce) {
  WordPreferences preferences;
  preferences.defer_learning(true);
  queue(preferences, 8);
  EXPECT_FALSE(preferences.remember_global("overflow", "overflow", true));
  EXPECT_FALSE(preferences.take_learning());

  // Starts at word 20, so the two choices confirmed below can't be left over from the first eight.
  queue(preferences, 2, 20);
  auto batch = preferences.take_learning();
  ASSERT_TRUE(batch);
  EXPECT_EQ(preferences.confirm_learning(*batch).size(), 2u);
}

TEST(PrefsHandoff, ConfirmAppliesEachChoiceOnce) {
  WordPreferences preferences;
  preferences.defer_learning(true);
  queue(preferences, 3);
  auto batch = preferences.take_learning();
  ASSERT_TRUE(batch);
  // Copied before the confirmation, to show that a copy made while the batch was still good is
  // spent along with it.
  LearningBatch copy = *batch;
  const std::uint32_t before = preferences.version();

  Confirmation confirmed = preferences.confirm_learning_with_status(*batch);
  ASSERT_TRUE(std::holds_alternative<Applied>(confirmed));
  EXPECT_EQ(std::get<Applied>(confirmed).choices.size(), 3u);
  // The version rises by one for each applied choice, not once for the batch.
  EXPECT_EQ(preferences.version(), before + 3);
  EXPECT_EQ(preferences.count(), 4u);  // word 0 also has its contextual entry
  // Word 0 was queued with a context, and confirming it taught the global entry too. That makes
  // two entries for word 0 and one each for words 1 and 2.
  EXPECT_EQ(preferences.try_get_global(word_for(0), word_for(0)), true);
  EXPECT_EQ(preferences.try_get(word_for(0), word_for(0), kContext).from_context, true);

  // Each choice is its own undo group.
  for (int n = 0; n < 3; ++n)
    EXPECT_TRUE(preferences.undo_last());
  EXPECT_FALSE(preferences.can_undo());

  // Copies share the choices: once confirmed, every copy is spent.
  EXPECT_TRUE(std::holds_alternative<Unavailable>(preferences.confirm_learning_with_status(*batch)));
  EXPECT_TRUE(std::holds_alternative<Unavailable>(preferences.confirm_learning_with_status(copy)));
}

// A batch is tied to the state of the store at the time it was taken. Switching a setting off and
// on again doesn't bring it back, and undo, clear and restore drop it even though this store has
// learned nothing yet.
TEST(PrefsHandoff, StaleBatchIsDropped) {
  struct Case {
    const char* name;
    void (*change)(WordPreferences&);
  } cases[] = {
      {"recording switched", [](WordPreferences& p) { p.set_recording(false); }},
      {"recording switched back", [](WordPreferences& p) { p.set_recording(false), p.set_recording(true); }},
      {"deferral ended", [](WordPreferences& p) { p.defer_learning(false); }},
      {"enabled switched", [](WordPreferences& p) { p.set_enabled(false), p.set_enabled(true); }},
      {"undo", [](WordPreferences& p) { p.undo_last(); }},
      {"clear", [](WordPreferences& p) { p.clear(); }},
      {"restore", [](WordPreferences& p) { p.restore({}); }},
  };
  for (const Case& c : cases) {
    WordPreferences preferences;
    preferences.defer_learning(true);
    queue(preferences, 3);
    auto batch = preferences.take_learning();
    ASSERT_TRUE(batch);
    c.change(preferences);
    // Counted after the change, so the comparison below is about the confirmation alone.
    const std::size_t count = preferences.count();
    Confirmation confirmed = preferences.confirm_learning_with_status(*batch);
    ASSERT_TRUE(std::holds_alternative<Dropped>(confirmed)) << c.name;
    // A stale batch reports how many choices were lost, unlike a spent or foreign one, which is
    // Unavailable.
    EXPECT_EQ(std::get<Dropped>(confirmed).count, 3u) << c.name;
    EXPECT_EQ(preferences.count(), count) << c.name;
    EXPECT_TRUE(preferences.confirm_learning(*batch).empty()) << c.name;
  }
}

// The store checks who owns a batch before it touches the choices, so a refusal by the wrong store
// leaves them for the right one.
TEST(PrefsHandoff, ForeignBatchIsUnavailableAndUntouched) {
  WordPreferences owner;
  WordPreferences other;
  owner.defer_learning(true);
  other.defer_learning(true);
  queue(owner, 2);
  auto batch = owner.take_learning();
  ASSERT_TRUE(batch);

  const std::uint32_t version = other.version();
  EXPECT_TRUE(std::holds_alternative<Unavailable>(other.confirm_learning_with_status(*batch)));
  EXPECT_EQ(other.version(), version);
  EXPECT_EQ(other.count(), 0u);
  // The batch was not spent by the refusal.
  EXPECT_EQ(owner.confirm_learning(*batch).size(), 2u);
}

// The answer has three outcomes for a caller: a pair of flags, or nothing when the lock is taken
// or the store is in doubt. Nothing means not known and must not be read as false.
TEST(PrefsHandoff, FlagsWithoutWaiting) {
  WordPreferences preferences;
  EXPECT_EQ(preferences.try_learning_flags(), (std::pair<bool, bool>(true, false)));
  preferences.set_recording(false);
  preferences.set_enabled(false);
  EXPECT_EQ(preferences.try_learning_flags(), (std::pair<bool, bool>(false, true)));
  {
    HeldElsewhere held(preferences);
    EXPECT_EQ(preferences.try_learning_flags(), std::nullopt);
  }
  WordPreferencesProbe::doubt(preferences);
  EXPECT_EQ(preferences.try_learning_flags(), std::nullopt);
}

// The snapshot drops "b b", which is not a canonical word, then sorts by the old sequences 10, 30
// and 50 and renumbers them 1, 2, 3. The counter ends at the last number given out.
TEST(PrefsHandoff, PreparedSnapshotValidatesAndRestamps) {
  PreparedLearning prepared = PreparedLearning::new_(
      {entry("bb", 50), entry("aa", 10, false, kContext), entry("b b", 60), entry("cc", 30)});
  EXPECT_TRUE(prepared.history.empty());
  EXPECT_EQ(prepared.counter, 3);
  ASSERT_EQ(prepared.words.size(), 3u);
  EXPECT_EQ(prepared.words.at(entry_key("aa", "aa", kContext)).sequence, 1);
  EXPECT_EQ(prepared.words.at(entry_key("cc", "cc", "")).sequence, 2);
  EXPECT_EQ(prepared.words.at(entry_key("bb", "bb", "")).sequence, 3);
}

// Both lists hold "same", and the second list's entry wins with its language and its place. The
// order is "old", then "same", then "new", so "old" gets 1 although its own sequence 2 was above
// the 1 of "same".
TEST(PrefsHandoff, LegacySnapshotPrefersTheSecondList) {
  PreparedLearning prepared = PreparedLearning::with_legacy({entry("same", 1, true), entry("old", 2)},
                                                            {entry("same", 1, false), entry("new", 5)});
  ASSERT_EQ(prepared.words.size(), 3u);
  const LearnedWord& same = prepared.words.at(entry_key("same", "same", ""));
  EXPECT_FALSE(same.korean);
  // The first list's entries come first, then the second's in their order.
  EXPECT_EQ(prepared.words.at(entry_key("old", "old", "")).sequence, 1);
  EXPECT_EQ(same.sequence, 2);
  EXPECT_EQ(prepared.words.at(entry_key("new", "new", "")).sequence, 3);
  EXPECT_EQ(prepared.counter, 3);
}

TEST(PrefsHandoff, InstallReplacesContentThenAppliesLocalChoices) {
  for (bool with_local : {false, true}) {
    WordPreferences preferences;
    // Learned at once because deferral is still off. It leaves an entry and an undo step, both of
    // which the installation has to take out of the store.
    ASSERT_TRUE(preferences.remember_global("before", "before", true));
    preferences.defer_learning(true);
    queue(preferences, 1);
    // The queue has to be emptied before the installation, which is refused while choices are
    // waiting. Taking the batch does that and also provides one that must turn stale.
    auto stale = preferences.take_learning();
    ASSERT_TRUE(stale);

    PreparedLearning prepared = PreparedLearning::new_({entry("aa", 1), entry("bb", 2, false)});
    std::vector<LearningChoice> local;
    if (with_local)
      local = {choice(1, true, kContext), choice(2, false)};
    const std::uint32_t version = preferences.version();
    EXPECT_EQ(preferences.try_install_snapshot_with_local(version, prepared, local),
              InstallStatus::Installed);

    // One step for the installation and one for each local choice: 3 with the two local choices, 1
    // without.
    EXPECT_EQ(preferences.version(), version + local.size() + 1);
    // The earlier undo history goes with the old content, so what can be undone afterwards comes
    // from the local choices alone.
    EXPECT_EQ(preferences.can_undo(), with_local);
    // The local choices come after the snapshot's words. The first has a context and so adds two
    // entries, the global one and the contextual one marked "@", which makes five in total.
    std::vector<std::string> raws;
    for (const LearnedWord& word : preferences.export_().words)
      raws.push_back(word.raw + (word.context.empty() ? "" : "@"));
    if (with_local)
      EXPECT_EQ(raws, (std::vector<std::string>{"aa", "bb", word_for(1), word_for(1) + "@", word_for(2)}));
    else
      EXPECT_EQ(raws, (std::vector<std::string>{"aa", "bb"}));
    // The snapshot now holds the old content for the caller to discard.
    EXPECT_TRUE(prepared.words.contains(entry_key("before", "before", "")));
    // Installation invalidates: the batch taken before it is stale, and deferral stays on.
    EXPECT_TRUE(std::holds_alternative<Dropped>(preferences.confirm_learning_with_status(*stale)));
    EXPECT_TRUE(preferences.remember_global("queued", "queued", true));
    // The choice above was accepted but the count hasn't moved, so it was queued, not learned.
    EXPECT_EQ(preferences.count(), raws.size());
  }
}

TEST(PrefsHandoff, InstallRefusals) {
  WordPreferences preferences;
  PreparedLearning prepared = PreparedLearning::new_({entry("aa", 1)});
  const std::uint32_t version = preferences.version();

  std::vector<LearningChoice> too_many;
  // 65 is one more than an installation takes. The first 64 of the same choices are installed at
  // the end, so the number alone makes the difference.
  for (int n = 0; n < 65; ++n)
    too_many.push_back(choice(n));
  std::vector<LearningChoice> sixty_four(too_many.begin(), too_many.begin() + 64);
  {
    // Refused before the store is looked at, even while it is busy.
    HeldElsewhere held(preferences);
    EXPECT_EQ(preferences.try_install_snapshot_with_local(version, prepared, too_many),
              InstallStatus::Rejected);
    EXPECT_EQ(preferences.try_install_snapshot_with_local(version, prepared, {{"(ab)", "(ab)", "", true}}),
              InstallStatus::Rejected);
    EXPECT_EQ(preferences.try_install_snapshot_with_local(version, prepared, {{"ab", "ab", "ABC", true}}),
              InstallStatus::Rejected);
    // With nothing wrong in the arguments the call gets as far as the lock, and there it gives up
    // instead of waiting. Busy invites another try, while Rejected means that the request itself
    // doesn't fit.
    EXPECT_EQ(preferences.try_install_snapshot(version, prepared), InstallStatus::Busy);
  }
  // The expected version has to match exactly, so a snapshot prepared against another state of the
  // store doesn't overwrite newer learning.
  EXPECT_EQ(preferences.try_install_snapshot(version + 1, prepared), InstallStatus::Rejected);

  preferences.defer_learning(true);
  queue(preferences, 1);
  // The version is read afresh here, so the waiting choice is the reason for the refusal.
  EXPECT_EQ(preferences.try_install_snapshot(preferences.version(), prepared), InstallStatus::Rejected);
  // Taking the batch is enough to unblock the installation. It need not be confirmed first.
  preferences.take_learning();

  // Refusals leave the store and the snapshot as they were.
  EXPECT_EQ(preferences.count(), 0u);
  EXPECT_EQ(prepared.words.size(), 1u);
  EXPECT_EQ(preferences.try_install_snapshot_with_local(preferences.version(), prepared, sixty_four),
            InstallStatus::Installed);

  // The lock is free this time, yet doubt gives the same answer as a held lock. The version passed
  // is current, so it plays no part in the refusal.
  WordPreferencesProbe::doubt(preferences);
  EXPECT_EQ(preferences.try_install_snapshot(preferences.version(), prepared), InstallStatus::Busy);
}

}  // namespace
}  // namespace prefs_handoff_test
}  // namespace gareum::prefs
