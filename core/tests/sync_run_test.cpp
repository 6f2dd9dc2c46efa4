// The sync run: refusals, dating and publishing, merge rules and limits, locks, and devices converging.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "store.h"
#include "support/test_support.h"
#include "sync.h"
#include "sync_value.h"
#include "test_support.h"

namespace gareum::sync {
namespace {

using gareum::test::word_for;

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;

// A well-formed context: 64 lower case hex digits. Words with free text as context are refused, as
// a later test shows.
const std::string kContext = digest::sha256_hex("한글");

// Builds a word whose keys equal its raw text, with full weight on the chosen side: korean gives
// 1.0 and 0.0, otherwise 0.0 and 1.0. The keys are copied first because raw is moved from below.
prefs::LearnedWord learned(std::string raw,
                           std::int64_t sequence,
                           bool korean = true,
                           std::string context = "") {
  std::string keys = raw;
  return prefs::LearnedWord{std::move(raw),     std::move(keys),   korean, sequence, std::move(context),
                            korean ? 1.0 : 0.0, korean ? 0.0 : 1.0};
}

// The published counterpart of learned, always without context. The time is explicit because the
// merge rules compare it with the local one.
SyncWord peer_word(std::string raw, std::uint64_t updated, bool korean = true) {
  std::string keys = raw;
  return SyncWord{std::move(raw),     std::move(keys),    korean, "",
                  korean ? 1.0 : 0.0, korean ? 0.0 : 1.0, updated};
}

// Matches words built by learned and peer_word with their defaults, where keys equal raw and the
// context is empty. A word with a context has to go through word_key itself.
std::string key_of(std::string_view raw) {
  return word_key(raw, raw, "");
}

// One simulated device: its learned words, adaptation, lists and settings, and a support folder.
class Device {
 public:
  // The support folder carries the id, so devices under one root keep separate states. id_ must
  // stay declared before support_, whose initialiser reads it. Nothing is created on disk here.
  Device(const fs::path& root, std::string id) : id_(std::move(id)), support_(root / ("support-" + id_)) {}

  // Builds Local anew for each run, so whatever a test changed in the members since the last run
  // takes effect. The label uses the first two characters of the id: "0123456789abcdef" becomes
  // "Mac 01". An empty id gives "Mac " without throwing, which the refusal test relies on.
  std::variant<Report, std::string> sync(const fs::path& folder, std::uint64_t now) {
    Local local{preferences,
                id_,
                "Mac " + id_.substr(0, 2),
                "macOS",
                keep,
                convert,
                settings,
                with_adaptation ? &adaptation : nullptr,
                &adaptation_lock,
                learning_error};
    return run(folder, state_path(), local, now);
  }
  // For runs that must succeed: a refusal is recorded as a test failure and an empty report is
  // returned, so the caller carries on. Tests that expect a refusal call sync instead.
  Report synced(const fs::path& folder, std::uint64_t now) {
    auto result = sync(folder, now);
    if (auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << "sync failed: " << *error;
      return {};
    }
    return std::get<Report>(result);
  }

  fs::path state_path() const { return support_ / "sync-state.json"; }
  // Reads the file on each call, so it shows what the last run stored and not something kept in
  // memory.
  State state() const { return load_state(state_path()); }
  const std::string& id() const { return id_; }

  // The words held, as word keys to their choice.
  std::map<std::string, bool> words() const {
    std::map<std::string, bool> words;
    for (const prefs::LearnedWord& word : preferences.export_().words)
      words[word_key(word.raw, word.keys, word.context)] = word.korean;
    return words;
  }

  prefs::WordPreferences preferences;
  adaptive::Adaptation adaptation;
  // Goes to run together with the adaptation. A run must not hold it while it waits for another
  // run.
  std::mutex adaptation_lock;
  bool with_adaptation = true;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  std::string settings = "{}";
  // When this is not empty the run refuses, because an empty dictionary would then mean a failed
  // load and not forgotten words.
  std::string learning_error;

 private:
  std::string id_;
  fs::path support_;
};

// One device, a temporary root and a "cloud" folder that stands for the mounted drive. The
// "Gareum/sync" part below it is left for the run or publish to make.
class SyncRun : public ::testing::Test {
 protected:
  // Reads back what the device published. A missing or unreadable file fails the test but yields
  // an empty snapshot.
  Snapshot own(const Device& device) const {
    auto snapshot = read_snapshot(folder_ / (device.id() + ".json"));
    EXPECT_TRUE(snapshot) << "no snapshot of " << device.id();
    return snapshot.value_or(Snapshot{});
  }
  // Publishes a snapshot as another device would.
  void publish(Snapshot snapshot) {
    // The snapshot is a copy, so the caller's own keeps its empty device and can be changed and
    // published again under the same peer id.
    if (snapshot.device.empty())
      snapshot.device = kPeer;
    // A peer may publish before the device under test has ever run, when the sync folder does not
    // exist yet.
    fs::create_directories(folder_);
    write_file(folder_ / (snapshot.device + ".json"), serialize(snapshot));
  }

  // Without this folder a run refuses with "cloud folder missing".
  void SetUp() override { fs::create_directory(root_ / "cloud"); }

  static constexpr std::string_view kPeer = "ffffffffffffffff";
  // Must stay declared before folder_ and device_, whose initialisers use its path.
  TempFolder root_;
  fs::path folder_ = root_ / "cloud" / "Gareum" / "sync";
  Device device_{root_.path(), "0123456789abcdef"};
};

TEST_F(SyncRun, RefusesBeforeTouchingAnyFile) {
  struct Case {
    std::string device;
    std::string learning_error;
    std::string message;
  } cases[] = {
      {"", "", "device id missing"},
      {"0123456789ABCDEF", "", "device id invalid"},
      {"0123456789abcde", "", "device id invalid"},
      {"../../../../tmp/x", "", "device id invalid"},
      {" 0123456789abcdef", "", "device id invalid"},
      {"0123456789abcdef", "parse: expected value at line 1 column 1",
       "learning file not loaded: parse: expected value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    Device device(root_.path(), c.device);
    // Gives the run something to publish, so an untouched cloud folder is due to the refusal and
    // not to a lack of data.
    device.preferences.restore({learned("gksrmf", 1)});
    device.learning_error = c.learning_error;
    auto result = device.sync(folder_, 1000);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.device;
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
  EXPECT_TRUE(fs::is_empty(root_ / "cloud"));
  // The one entry is "cloud" itself: the refused runs left no support folder next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1);
}

TEST_F(SyncRun, PublishesOnceAndAnIdleRunWritesNothing) {
  device_.preferences.restore({learned("gksrmf", 1), learned("hello", 2, false, kContext)});
  Report first = device_.synced(folder_, 1000);
  EXPECT_TRUE(first.exported);
  Snapshot published = own(device_);
  EXPECT_EQ(published.written, 1000u);
  EXPECT_EQ(published.label, "Mac 01");
  EXPECT_EQ(published.platform, "macOS");
  ASSERT_EQ(published.words.size(), 2u);
  // Words come sorted by raw text, so "hello" is second. It carries the time of the run, as the
  // learned word has only a sequence and no date.
  EXPECT_EQ(published.words[1], (SyncWord{"hello", "hello", false, kContext, 0.0, 1.0, 1000}));
  // The stamp joins the choice, "k" or "e", and both weights with four decimals. A later run can
  // compare it with the word held to see whether the word changed here.
  EXPECT_EQ(device_.state().words.at(key_of("gksrmf")), (Stamp{"k|1.0000|0.0000", 1000}));
  EXPECT_EQ(device_.state().last_written, digest(published));

  const std::string bytes = read_file(folder_ / "0123456789abcdef.json");
  const std::uint32_t version = device_.preferences.version();
  // Time alone is no change. If the later clock were enough to rewrite the file, "written" would
  // become 2000 and the bytes below would differ.
  Report idle = device_.synced(folder_, 2000);
  EXPECT_FALSE(idle.exported);
  EXPECT_EQ(idle.imported_words + idle.removed_words + idle.imported_settings + idle.skipped_files, 0u);
  EXPECT_EQ(device_.preferences.version(), version);
  EXPECT_EQ(read_file(folder_ / "0123456789abcdef.json"), bytes);
  EXPECT_TRUE(fs::exists(device_.state_path()));

  // A lost file is published again, but its words keep the time 1000 from the stored state. Dating
  // them 3000 would make old choices beat newer ones from peers.
  fs::remove(folder_ / "0123456789abcdef.json");
  Report again = device_.synced(folder_, 3000);
  EXPECT_TRUE(again.exported);
  EXPECT_EQ(own(device_).words[0].updated, 1000u);

  // Without its state a device dates everything anew and always publishes.
  fs::remove(device_.state_path());
  EXPECT_TRUE(device_.synced(folder_, 4000).exported);
  EXPECT_EQ(own(device_).words[0].updated, 4000u);
}

TEST_F(SyncRun, ARemovalHereIsPublishedOnce) {
  device_.preferences.restore({learned("gksrmf", 1), learned("hello", 2)});
  device_.synced(folder_, 1000);
  State state = device_.state();
  // Plants an older removal of a word that is still held. Forgetting the word must replace this
  // entry, so that one removal dated 2000 remains and not a second one beside 500.
  state.removed.push_back(Tombstone{key_of("gksrmf"), 500});
  ASSERT_FALSE(store_state(device_.state_path(), state));

  device_.preferences.forget("gksrmf", "gksrmf");
  // forget is given no time, so the removal gets the time of the run that notices the word is
  // gone.
  Report report = device_.synced(folder_, 2000);
  EXPECT_TRUE(report.exported);
  EXPECT_EQ(own(device_).removed, (std::vector<Tombstone>{{key_of("gksrmf"), 2000}}));
  EXPECT_EQ(device_.state().removed, own(device_).removed);
  EXPECT_FALSE(device_.state().words.contains(key_of("gksrmf")));
}

TEST_F(SyncRun, AnUnloadedLearningFileNeverDeletesWordsElsewhere) {
  Device other(root_.path(), "bbbbbbbbbbbbbbbb");
  device_.preferences.restore({learned("apple", 1), learned("gksrmf", 2)});
  other.preferences.restore({learned("dkssud", 1)});
  device_.synced(folder_, 1000);
  other.synced(folder_, 1010);
  device_.synced(folder_, 1020);
  const std::string published = read_file(folder_ / "0123456789abcdef.json");

  // The learning file did not load: the dictionary is empty and the run refuses.
  device_.preferences.clear();
  // Without the error, the empty dictionary would look as if the user had forgotten all three
  // words, and the run would publish their removal.
  device_.learning_error = "file larger than 512 KB";
  auto refused = device_.sync(folder_, 1030);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "learning file not loaded: file larger than 512 KB");
  EXPECT_EQ(read_file(folder_ / "0123456789abcdef.json"), published);

  // Later, with a new learning file, the lost words come back instead of being removed everywhere.
  device_.learning_error.clear();
  device_.preferences.restore({learned("zebra", 1)});
  Report back = device_.synced(folder_, 1040);
  EXPECT_TRUE(own(device_).removed.empty());
  // The three are "apple", "gksrmf" and "dkssud", which the other device holds since its run at
  // 1010. With "zebra" that makes the four words expected there at the end.
  EXPECT_EQ(back.imported_words, 3u);
  Report kept = other.synced(folder_, 1050);
  EXPECT_EQ(kept.removed_words, 0u);
  EXPECT_EQ(other.words().size(), 4u);
}

TEST_F(SyncRun, APeerWordIsTakenOnlyWhenNewer) {
  device_.preferences.restore({learned("abc", 1)});
  device_.synced(folder_, 1000);

  Snapshot peer;
  // The opposite choice with exactly the local time: on a tie the local word stays.
  peer.words = {peer_word("abc", 1000, false)};
  publish(peer);
  EXPECT_EQ(device_.synced(folder_, 1100).imported_words, 0u);
  EXPECT_TRUE(device_.words().at(key_of("abc")));

  // One second later is enough to win.
  peer.words = {peer_word("abc", 1001, false)};
  publish(peer);
  Report taken = device_.synced(folder_, 1200);
  EXPECT_EQ(taken.imported_words, 1u);
  EXPECT_FALSE(device_.words().at(key_of("abc")));
  // The stamp takes the peer's time 1001 and not the run's 1200. Otherwise each device that passes
  // the word on would make it look newer than it is.
  EXPECT_EQ(device_.state().words.at(key_of("abc")), (Stamp{"e|0.0000|1.0000", 1001}));
  // The next run keeps the peer's time.
  device_.synced(folder_, 1300);
  EXPECT_EQ(own(device_).words.at(0).updated, 1001u);
}

TEST_F(SyncRun, RemovalsWinTiesAgainstWordsButDeleteOnlyOlderOnes) {
  device_.preferences.restore({learned("xyz", 1), learned("abc", 2)});
  device_.synced(folder_, 1000);
  device_.preferences.forget("xyz", "xyz");
  device_.synced(folder_, 2000);  // "xyz" removed at 2000

  Snapshot peer;
  // Both cases are ties. The word "xyz" at 2000 meets its local removal at 2000 and stays out; the
  // removal of "abc" at 1000 meets the word dated 1000 and deletes nothing.
  peer.words = {peer_word("xyz", 2000)};
  peer.removed = {Tombstone{key_of("abc"), 1000}};
  publish(peer);
  Report tie = device_.synced(folder_, 2100);
  EXPECT_EQ(tie.imported_words, 0u);
  EXPECT_EQ(tie.removed_words, 0u);
  EXPECT_EQ(device_.words(), (std::map<std::string, bool>{{key_of("abc"), true}}));

  // Moving both times up by one turns both results round: "xyz" comes back and "abc" goes.
  peer.words = {peer_word("xyz", 2001)};
  peer.removed = {Tombstone{key_of("abc"), 1001}};
  publish(peer);
  Report newer = device_.synced(folder_, 2200);
  EXPECT_EQ(newer.imported_words, 1u);
  EXPECT_EQ(newer.removed_words, 1u);
  EXPECT_EQ(device_.words(), (std::map<std::string, bool>{{key_of("xyz"), true}}));
  // The peer's removal is kept and published; the older local removal of a word taken back stays too.
  EXPECT_EQ(own(device_).removed, (std::vector<Tombstone>{{key_of("xyz"), 2000}, {key_of("abc"), 1001}}));
}

// Peers are read in the order of their ids, and each word is compared with what the peers before
// it left, not with the state at the start of the run.
TEST_F(SyncRun, TwoPeersWithNewerVersionsBothCount) {
  device_.preferences.restore({learned("abc", 1)});
  device_.synced(folder_, 1000);
  Snapshot first;
  first.device = "aaaaaaaaaaaaaaaa";
  first.words = {peer_word("abc", 3000, false)};
  Snapshot second;
  second.device = "bbbbbbbbbbbbbbbb";
  second.words = {peer_word("abc", 2000, true)};
  // Sets this version apart from the local word, which has the same choice with weight 1.0.
  second.words[0].korean_weight = 2.0;
  publish(first);
  publish(second);
  Report report = device_.synced(folder_, 4000);
  EXPECT_EQ(report.imported_words, 1u);  // the older one, read second, is not newer than the first
  // 3500 now beats the 3000 taken in the last run, while the first peer's 3000 is only a tie, so
  // one import is counted.
  second.words[0].updated = 3500;
  publish(second);
  report = device_.synced(folder_, 5000);
  EXPECT_EQ(report.imported_words, 1u);
  EXPECT_EQ(own(device_).words.at(0), (SyncWord{"abc", "abc", true, "", 2.0, 0.0, 3500}));

  first.words[0].updated = 6000;
  second.words[0].updated = 7000;
  publish(first);
  publish(second);
  report = device_.synced(folder_, 8000);
  // The count is of versions taken, not of distinct words: 6000 beats 3500, then 7000 beats 6000.
  EXPECT_EQ(report.imported_words, 2u);
  EXPECT_EQ(own(device_).words.at(0).updated, 7000u);
  ASSERT_EQ(report.peers.size(), 2u);
  EXPECT_EQ(report.peers[0], (Peer{"aaaaaaaaaaaaaaaa", "", "", 0}));
}

TEST_F(SyncRun, KeepsTheNewest1024WordsWithoutRemovals) {
  Snapshot peer;
  std::vector<std::string> names;
  for (int n = 0; n < 1030; ++n) {
    names.push_back(word_for(n));
    peer.words.push_back(peer_word(names.back(), 500));
  }
  publish(peer);
  // All words share the time 500, so the raw text decides which go. Sorting puts the six expected
  // losers, 1030 minus 1024, at the front.
  std::sort(names.begin(), names.end());

  Report report = device_.synced(folder_, 1000);
  // Imports are counted before the limit is applied, so the report says 1030 although 1024 remain.
  EXPECT_EQ(report.imported_words, 1030u);
  EXPECT_EQ(device_.preferences.count(), 1024u);
  // Equal times: the smallest raw texts are the oldest.
  for (int n = 0; n < 6; ++n) {
    EXPECT_FALSE(device_.words().contains(key_of(names[n]))) << names[n];
    EXPECT_FALSE(device_.state().words.contains(key_of(names[n])));
  }
  EXPECT_TRUE(device_.words().contains(key_of(names[6])));
  EXPECT_EQ(own(device_).words.size(), 1024u);
  EXPECT_EQ(own(device_).words.front().raw, names[6]);

  // The six cut words are still in the peer's file and no longer in the state, so they are taken
  // as new and cut again on each run.
  Report again = device_.synced(folder_, 2000);
  EXPECT_EQ(again.imported_words, 6u);
  EXPECT_EQ(device_.preferences.count(), 1024u);
  // A cut must not be recorded as a removal, or the limit on this device would delete words on the
  // others.
  EXPECT_TRUE(own(device_).removed.empty());
}

TEST_F(SyncRun, KeepsTheNewest2048Removals) {
  Snapshot peer;
  // The times run from 100 to 2199. Keeping the newest 2048 of 2100 drops the first 52, so the
  // oldest one left is 100 + 52 = 152.
  for (int n = 0; n < 2100; ++n)
    peer.removed.push_back(Tombstone{key_of(word_for(n)), static_cast<std::uint64_t>(100 + n)});
  publish(peer);
  device_.synced(folder_, 5000);
  std::vector<Tombstone> removed = own(device_).removed;
  ASSERT_EQ(removed.size(), 2048u);
  EXPECT_EQ(removed.front().updated, 2199u);
  EXPECT_EQ(removed.back().updated, 152u);
  EXPECT_EQ(device_.state().removed, removed);
}

TEST_F(SyncRun, ListsOnlyGrow) {
  device_.keep = {"a", "b"};
  Snapshot peer;
  peer.keep = {"b", "c", "c"};
  peer.convert = {"한글", "x"};
  publish(peer);
  Report report = device_.synced(folder_, 1000);
  // Of "b", "c" and "c" one entry is new: "b" is already here and the repeated "c" counts once.
  EXPECT_EQ(report.imported_keep, 1u);
  EXPECT_EQ(report.imported_convert, 2u);
  EXPECT_EQ(own(device_).keep, (std::vector<std::string>{"a", "b", "c"}));

  // The same union worked out from the published files, own entries first. This is how a caller
  // gets the lists to store, as the converging test does.
  Lists lists = merged_lists(folder_, device_.id(), device_.keep, {});
  EXPECT_EQ(lists.keep, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(lists.convert, (std::vector<std::string>{"한글", "x"}));
}

TEST_F(SyncRun, SettingsMergeByTime) {
  device_.settings = R"({"size":1,"mode":"auto","old":true})";
  device_.synced(folder_, 1000);

  Snapshot peer;
  peer.settings["mode"] = SyncSetting{json::Value("auto"), 2000};  // same value, newer
  peer.settings["size"] = SyncSetting{json::Value(1.0), 2000};     // 1.0 is not 1
  peer.settings["old"] = SyncSetting{json::Value(false), 900};     // older than here
  peer.settings["new"] = SyncSetting{*parse_value(R"({"b":[1],"a":null})"), 5};
  publish(peer);
  Report report = device_.synced(folder_, 3000);
  // "size" and "new" count. "mode" has the same value and only takes the later time, and "old" at
  // 900 loses to the local 1000. "new" is taken in spite of its time 5, as there is no local value
  // to compare with.
  EXPECT_EQ(report.imported_settings, 2u);
  // Keys are sorted, also inside nested objects, and 1.0 keeps its decimal. A fixed form lets
  // settings be compared as text.
  EXPECT_EQ(report.settings, R"({"mode":"auto","new":{"a":null,"b":[1]},"old":true,"size":1.0})");
  EXPECT_EQ(device_.state().settings.at("mode"), (Stamp{R"("auto")", 2000}));
  EXPECT_EQ(device_.state().settings.at("old"), (Stamp{"true", 1000}));

  // No usable local settings: every peer setting is taken.
  for (std::string id : {"1111111111111111", "2222222222222222"}) {
    // One id gets valid JSON that is not an object, the other gets text that does not parse.
    // Neither may make the run fail.
    Device other(root_.path(), id);
    other.settings = id == "1111111111111111" ? "[]" : "not json";
    Report taken = other.synced(folder_, 4000);
    // The four are "mode", "size", "old" and "new", each counted once although more than one file
    // offers them.
    EXPECT_EQ(taken.imported_settings, 4u) << other.settings;
  }
}

TEST_F(SyncRun, AbsorbsAndPublishesTheAdaptation) {
  device_.adaptation.record("com.apple.Notes", true, 10);
  Snapshot peer;
  peer.adaptive =
      *parse_value(R"({"schema_version":1,"apps":{"com.example":{"korean":3,"english":0,"day":11}}})");
  publish(peer);
  Snapshot odd;
  odd.device = "eeeeeeeeeeeeeeee";
  // A string where an object belongs must neither stop the run nor keep the other peer's counts
  // out.
  odd.adaptive = "not an adaptation";
  publish(odd);

  // The time in seconds falls on day 11, the day of the peer's counts, and the value 3.0 is
  // checked exactly.
  device_.synced(folder_, 11 * 86400);
  ASSERT_TRUE(device_.adaptation.counts("com.example"));
  EXPECT_EQ(device_.adaptation.counts("com.example")->korean, 3.0);
  // The published adaptation already includes what this run absorbed from the peers.
  EXPECT_EQ(own(device_).adaptive, *parse_value(device_.adaptation.encode()));

  // With no adaptation the run gets a null pointer. It then publishes null and does not pass on
  // what its peers have.
  Device bare(root_.path(), "2222222222222222");
  bare.with_adaptation = false;
  bare.synced(folder_, 12 * 86400);
  EXPECT_TRUE(own(bare).adaptive.is_null());
}

// A peer word is taken only if the dictionary would store it under the same key. Otherwise the
// state would name a word that is not held, and the next run would take it for forgotten.
TEST_F(SyncRun, PeerWordsTheRestoreWouldRefuseStayOut) {
  device_.preferences.restore({learned("abc", 1)});
  Snapshot peer;
  peer.words = {peer_word("Hello!", 2000),  // stored here as "Hello"
                peer_word("한글", 2000), peer_word("abc", 2000)};
  peer.words[2].context = "not a context";
  SyncWord negative = peer_word("neg", 2000);
  negative.english_weight = -1.0;
  peer.words.push_back(negative);
  SyncWord heavy = peer_word("heavy", 2000);
  heavy.korean_weight = 40.0;  // bounded when stored
  peer.words.push_back(heavy);
  publish(peer);

  Report first = device_.synced(folder_, 3000);
  // Only "heavy" gets in. The others fail on a raw text that would be changed, a raw text that is
  // not plain keys, a malformed context and a negative weight.
  EXPECT_EQ(first.imported_words, 1u);
  EXPECT_EQ(device_.words(), (std::map<std::string, bool>{{key_of("abc"), true}, {key_of("heavy"), true}}));
  Report second = device_.synced(folder_, 4000);
  EXPECT_EQ(second.imported_words, 0u);
  // The second run matters here: a refused word that had slipped into the state would now appear
  // as a removal.
  EXPECT_TRUE(own(device_).removed.empty());
  // The bounded word keeps the peer's time instead of turning into a change made here.
  Snapshot published = own(device_);
  auto heavy_published = std::find_if(published.words.begin(), published.words.end(),
                                      [](const SyncWord& word) { return word.raw == "heavy"; });
  ASSERT_NE(heavy_published, published.words.end());
  // A stamp made from the peer's 40.0 would differ from the bounded weight held, and the second
  // run would date the word 4000.
  EXPECT_EQ(heavy_published->updated, 2000u);
  EXPECT_LT(heavy_published->korean_weight, 40.0);
}

TEST_F(SyncRun, CountsDamagedPeerFiles) {
  fs::create_directories(folder_);
  // One byte over the limit, the smallest size that must be skipped.
  write_file(folder_ / "big.json", std::string(kMaxFileBytes + 1, ' '));
  write_file(folder_ / "bad.json", R"({"format":2,"kind":"gareum-sync","device":"aa","written":1})");
  // Damaged files are counted and left out of the peers, but the run itself succeeds.
  Report report = device_.synced(folder_, 1000);
  EXPECT_EQ(report.skipped_files, 2u);
  EXPECT_TRUE(report.peers.empty());
}

TEST_F(SyncRun, RunsTakeTurnsWithoutHoldingTheAdaptation) {
  device_.preferences.restore({learned("abc", 1)});
  // No run has made the support folder yet, and the lock is taken on a path inside it.
  fs::create_directories(device_.state_path().parent_path());
  auto held = store::lock(device_.state_path());  // another process in the middle of its run
  ASSERT_TRUE(std::holds_alternative<store::Lock>(held));

  std::atomic<bool> done = false;
  std::thread runner([&] {
    device_.synced(folder_, 1000);
    done = true;
  });
  // Gives the thread time to reach the lock. However slowly it starts, done stays false while the
  // lock is held, so slow machines do not fail the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // Typing would record a correction now: the adaptation is free while the run waits.
  ASSERT_TRUE(device_.adaptation_lock.try_lock());
  device_.adaptation_lock.unlock();
  // Assigning the other alternative destroys the Lock inside the variant. This has to come before
  // join, which would otherwise wait for a run that cannot go on.
  held = std::string();  // releases the lock
  runner.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(fs::exists(folder_ / "0123456789abcdef.json"));
}

TEST_F(SyncRun, AVanishedCloudFolderIsReportedAndNeverMadeAgain) {
  device_.preferences.restore({learned("abc", 1)});
  // If the run made this folder again, it would write into an ordinary local folder where the
  // drive is expected.
  fs::remove(root_ / "cloud");  // an unmounted drive
  auto refused = device_.sync(folder_, 1000);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "cloud folder missing");
  EXPECT_FALSE(fs::exists(root_ / "cloud"));
  // The refusal comes before any state is stored, so nothing is noted as published that never
  // reached the cloud.
  EXPECT_FALSE(fs::exists(device_.state_path()));

  fs::create_directory(root_ / "cloud");
  // Once the drive is back, the run makes the folders below it by itself.
  EXPECT_TRUE(device_.synced(folder_, 1100).exported);
  EXPECT_TRUE(fs::exists(folder_ / "0123456789abcdef.json"));
}

TEST_F(SyncRun, RemovesOnlyItsOwnStaleTemporaryFiles) {
  device_.preferences.restore({learned("abc", 1)});
  const fs::path support = device_.state_path().parent_path();
  // A file goes when three things hold: it starts with the name of this device's snapshot or
  // state, the part before ".tmp" is missing or is twelve hex digits, and it is old enough. Each
  // row that stays breaks one of them.
  struct Leftover {
    fs::path path;
    bool old;
    bool removed;
  } leftovers[] = {
      {folder_ / "0123456789abcdef.json.0123456789ab.tmp", true, true},
      {folder_ / "0123456789abcdef.json.tmp", true, true},
      {folder_ / "0123456789abcdef.json.ba9876543210.tmp", false, false},  // perhaps still being written
      {folder_ / "ffffffffffffffff.json.0123456789ab.tmp", true, false},   // another device's
      {support / "sync-state.json.0123456789ab.tmp", true, true},
      {support / "sync-state.json.notours.tmp", true, false},
  };
  for (const Leftover& leftover : leftovers) {
    write_file(leftover.path, "half a write");
    // Two minutes back counts as stale; the row that is not old keeps its present file time.
    if (leftover.old)
      fs::last_write_time(leftover.path, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  }
  // Uses the real clock, unlike the small made-up times elsewhere, because the leftovers carry
  // real file times.
  device_.synced(folder_, now());
  for (const Leftover& leftover : leftovers)
    EXPECT_EQ(fs::exists(leftover.path), !leftover.removed) << leftover.path;
}

// Three devices learn, forget and change lists on their own; rounds in any order bring them together.
TEST_F(SyncRun, ThreeDevicesConverge) {
  std::vector<std::unique_ptr<Device>> devices;
  for (std::string id : {"aaaaaaaaaaaaaaa1", "bbbbbbbbbbbbbbb2", "ccccccccccccccc3"})
    devices.push_back(std::make_unique<Device>(root_.path(), id));
  Device& a = *devices[0];
  Device& b = *devices[1];
  Device& c = *devices[2];
  // Moves on by 10 before each run, so no two runs share a time and no result depends on a tie.
  std::uint64_t clock = 10000;
  // Syncs the devices one after the other in the given order. Lists and settings have to be
  // written back here, or the next run would start from the old ones.
  auto round = [&](std::vector<Device*> order) {
    for (Device* device : order) {
      Report report = device->synced(folder_, clock += 10);
      // The front end stores the merged lists as the user's own.
      Lists lists = merged_lists(folder_, device->id(), device->keep, device->convert);
      device->keep = lists.keep;
      device->convert = lists.convert;
      device->settings = report.settings;
    }
  };

  a.preferences.remember_global("apple", "apple", false);
  a.preferences.remember_global("gksrmf", "gksrmf", true);
  b.preferences.remember_global("dkssud", "dkssud", true);
  b.keep = {"iPhone"};
  c.preferences.remember_global("banana", "banana", false);
  c.convert = {"qwer"};
  c.settings = R"({"mode":"auto"})";
  // The first round runs at 10010, 10020 and 10030, so a has seen nothing of b and c yet. The
  // reversed second round brings their words back to a, which must hold "banana" before it can
  // forget it below.
  round({&a, &b, &c});
  round({&c, &b, &a});

  // Each changes something of its own: a forgets, b changes a word, c adds a list entry and a word.
  a.preferences.forget("banana", "banana");
  // Puts back the exported words with one of them changed, which leaves the rest as they were. The
  // next run has to notice the new choice and weights of "apple" and date them.
  b.preferences.restore([&] {
    std::vector<prefs::LearnedWord> words = b.preferences.export_().words;
    for (prefs::LearnedWord& word : words) {
      if (word.raw == "apple") {
        word.korean = true;
        word.korean_weight = 3.0;
        word.english_weight = 0.0;
      }
    }
    return words;
  }());
  c.keep.push_back("macOS");
  c.preferences.remember_global("zebra", "zebra", false);
  c.settings = R"({"mode":"korean"})";
  // b runs first and still publishes "banana", dated 10030 when c first shared it. a then dates
  // its removal 10080, so the removal wins over that copy and the word does not come back.
  round({&b, &a, &c});
  round({&a, &c, &b});
  round({&c, &a, &b});

  const std::map<std::string, bool> expected = {
      {key_of("apple"), true}, {key_of("dkssud"), true}, {key_of("gksrmf"), true}, {key_of("zebra"), false}};
  for (Device* device : {&a, &b, &c}) {
    EXPECT_EQ(device->words(), expected) << device->id();
    Snapshot published = own(*device);
    // The removal spreads as one entry: b and c drop the word because of a's removal and do not
    // add their own.
    EXPECT_EQ(published.removed.size(), 1u) << device->id();
    EXPECT_EQ(published.removed.at(0).key, key_of("banana"));
    std::vector<std::string> keep = device->keep;
    // Only the content has to agree, not the order in which a device came to its entries.
    std::sort(keep.begin(), keep.end());
    EXPECT_EQ(keep, (std::vector<std::string>{"iPhone", "macOS"})) << device->id();
    EXPECT_EQ(device->convert, (std::vector<std::string>{"qwer"}));
    EXPECT_EQ(device->settings, R"({"mode":"korean"})") << device->id();
  }
  // Compares weights and times as well as choices, so a device that dated an imported word anew
  // would fail here.
  EXPECT_EQ(own(a).words, own(b).words);
  EXPECT_EQ(own(b).words, own(c).words);

  // Idle: no device publishes again, and nothing is restored.
  for (Device* device : {&a, &b, &c}) {
    const std::uint32_t version = device->preferences.version();
    const std::string bytes = read_file(folder_ / (device->id() + ".json"));
    // The clock still moves on, so a run that published for the sake of a new time would be
    // caught.
    Report idle = device->synced(folder_, clock += 10);
    EXPECT_FALSE(idle.exported) << device->id();
    EXPECT_EQ(idle.imported_words + idle.removed_words + idle.imported_keep + idle.imported_convert +
                  idle.imported_settings,
              0u);
    EXPECT_EQ(device->preferences.version(), version);
    EXPECT_EQ(read_file(folder_ / (device->id() + ".json")), bytes);
  }
}

}  // namespace
}  // namespace gareum::sync
