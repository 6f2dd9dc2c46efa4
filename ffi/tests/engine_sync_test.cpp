// Multi-device sync between engines in temporary homes, cloud folders, device ids and the settings bundle.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_driver.h"

namespace gareum::engine::engine_sync_test {
namespace {

namespace fs = std::filesystem;
using test::committed;
using test::EngineHome;
using test::press;
using test::read_file;
using test::TempFolder;
using test::type;
using test::write_file;
using Words = std::vector<std::string>;

// Types the word, flips it with the switch key and commits it: a choice the engine learns.
void choose_other_reading(Engine& engine, std::string_view keys) {
  type(engine, keys);
  press(engine, '^');
  ASSERT_TRUE(press(engine, ' ').learned) << keys;
}

// The failure form: the message and every other field empty.
SyncOutcome failed_sync(std::string error) {
  // Tests compare whole records with this one, so a refusal that echoed the caller's lists or
  // settings would fail them.
  SyncOutcome outcome;
  outcome.error = std::move(error);
  return outcome;
}

// The same failure form for a bundle import: no counts, no settings, only the message.
ImportResult failed_import(std::string error) {
  ImportResult result;
  result.error = std::move(error);
  return result;
}

std::vector<std::string> raws(const Engine& engine) {
  std::vector<std::string> words;
  for (const LearnedItem& item : engine.learned_words())
    words.push_back(item.raw);
  // Sorted because the tests ask which words a device has, not in which order the engine lists
  // them.
  std::sort(words.begin(), words.end());
  return words;
}

// One installation: a home, its engine and its device id, syncing into a shared cloud folder.
class Device {
 public:
  // The id is made from the member label_, since the parameter has been moved from by then.
  explicit Device(const TempFolder& cloud, std::string label = "Mac")
      : cloud_(cloud.path()), label_(std::move(label)), id_(engine_->new_sync_device_id(label_)) {}

  // Runs one sync under this device's fixed id and label. The lists and settings belong to the
  // caller: they go in as they stand and come back merged in the outcome. The defaults mean a
  // device with nothing of its own to add.
  SyncOutcome sync(const Words& keep = {}, const Words& convert = {}, std::string_view settings = "{}") {
    return engine_->sync(cloud_.string(), id_, label_, "macOS", keep, convert, settings);
  }
  // Opens the home again, as after a restart.
  void restart() { engine_ = home_.open(); }

  Engine& engine() { return *engine_; }
  const EngineHome& home() const { return home_; }
  const std::string& id() const { return id_; }
  // Each device writes one file, named after its id, in the shared folder; the subfolder matches
  // sync_subfolder().
  fs::path snapshot() const { return cloud_ / "Gareum/sync" / (id_ + ".json"); }
  // The record of earlier runs lives in the device's own home and is never looked for in the cloud
  // folder.
  fs::path state() const { return home_.folder() / "sync-state.json"; }

 private:
  // Members are set up in this order: the engine opens from home_, and id_ needs both engine_ and
  // label_. Moving one above what it uses would read it before it exists.
  fs::path cloud_;
  EngineHome home_;
  std::shared_ptr<Engine> engine_ = home_.open();
  std::string label_;
  std::string id_;
};

TEST(EngineSync, TwoDevicesShareWordsListsAndSettings) {
  TempFolder cloud;
  Device laptop(cloud, "Laptop");
  Device desk(cloud, "Desk");
  choose_other_reading(laptop.engine(), "gksrmf");

  SyncOutcome first = laptop.sync({"iPhone"}, {}, R"({"a":1})");
  EXPECT_EQ(first.error, "");
  EXPECT_TRUE(first.exported);
  EXPECT_EQ(first.peers, std::vector<SyncPeer>{});
  // With no peers yet, the caller's own list and settings come back unchanged.
  EXPECT_EQ(first.keep, Words{"iPhone"});
  EXPECT_EQ(first.settings, R"({"a":1})");
  EXPECT_TRUE(fs::exists(laptop.snapshot()));
  EXPECT_TRUE(fs::exists(laptop.state()));
  // A run changes the words in memory only; the learning file waits for save.
  EXPECT_FALSE(fs::exists(laptop.home().store_path()));

  SyncOutcome second = desk.sync({"qwer"}, {"hello"}, R"({"b":2})");
  EXPECT_EQ(second.error, "");
  EXPECT_TRUE(second.exported);
  // One word, one keep entry and one settings key are new to this device; its own entries are not
  // counted.
  EXPECT_EQ(second.imported_words, 1u);
  EXPECT_EQ(second.imported_keep, 1u);
  EXPECT_EQ(second.imported_settings, 1u);
  ASSERT_EQ(second.peers.size(), 1u);
  EXPECT_EQ(second.peers[0].device, laptop.id());
  EXPECT_EQ(second.peers[0].label, "Laptop");
  EXPECT_EQ(second.peers[0].platform, "macOS");
  // The device's own entries come first and the peer's are added after them, so the two devices
  // end with the same entries in different orders.
  EXPECT_EQ(second.keep, (Words{"qwer", "iPhone"}));
  EXPECT_EQ(second.convert, Words{"hello"});
  EXPECT_EQ(second.settings, R"({"a":1,"b":2})");
  // The imported word works at once: these keys would spell 한글, but the laptop's choice keeps them
  // as typed.
  EXPECT_EQ(committed(desk.engine(), "gksrmf "), "gksrmf ");

  // The laptop passes its old lists again, and what the desk added arrives in the outcome.
  SyncOutcome back = laptop.sync({"iPhone"}, {}, R"({"a":1})");
  EXPECT_EQ(back.keep, (Words{"iPhone", "qwer"}));
  EXPECT_EQ(back.convert, Words{"hello"});
  EXPECT_EQ(back.settings, R"({"a":1,"b":2})");

  // Nothing new anywhere: the shared folder is left alone.
  EXPECT_FALSE(desk.sync({"qwer", "iPhone"}, {"hello"}, R"({"a":1,"b":2})").exported);

  // The imported word has to be saved like one learned here, or the restart would lose it.
  EXPECT_EQ(desk.engine().save(), "");
  desk.restart();
  EXPECT_EQ(raws(desk.engine()), Words{"gksrmf"});
}

TEST(EngineSync, PeerAdaptationReachesTheBias) {
  TempFolder cloud;
  Device laptop(cloud);
  Device desk(cloud);
  laptop.engine().set_active_app("com.example.chat");
  choose_other_reading(laptop.engine(), "gksrmf");
  // Choosing the Latin reading pushes the bias for this application below zero.
  ASSERT_LT(laptop.engine().adaptive_bias(), 0.0);
  ASSERT_EQ(laptop.sync().error, "");

  // The same application must be active here, since the bias is read for the active one. It is
  // still zero, so what follows can only come from the laptop.
  desk.engine().set_active_app("com.example.chat");
  ASSERT_EQ(desk.engine().adaptive_bias(), 0.0);
  ASSERT_EQ(desk.sync().error, "");
  EXPECT_EQ(desk.engine().adaptive_app_count(), 1u);
  EXPECT_LT(desk.engine().adaptive_bias(), 0.0);
}

TEST(EngineSync, RefusalsCarryOnlyTheirMessage) {
  TempFolder cloud;
  Device device(cloud);
  choose_other_reading(device.engine(), "gksrmf");
  // Compared after the refusals, to show that none of them left a state file in the home.
  const std::vector<std::string> before = device.home().files();

  struct Case {
    std::string folder;
    std::string device;
    std::string error;
  };
  // A folder name of spaces counts as no folder. The device id becomes part of a file name in the
  // shared folder, so one that climbs out of it with "../" is refused.
  const Case cases[] = {
      {"   ", device.id(), "folder missing"},
      {"", device.id(), "folder missing"},
      {cloud.path().string(), "", "device id missing"},
      {cloud.path().string(), "../escape", "device id invalid"},
  };
  for (const Case& c : cases) {
    SyncOutcome outcome =
        device.engine().sync(c.folder, c.device, "Mac", "macOS", {"iPhone"}, {"hello"}, R"({"a":1})");
    // Lists and settings were passed in, yet the whole record must equal the bare failure.
    EXPECT_EQ(outcome, failed_sync(c.error)) << c.folder << " / " << c.device;
  }
  EXPECT_EQ(device.home().files(), before);
  // Refusal comes before the subfolder is made.
  EXPECT_FALSE(fs::exists(cloud / "Gareum"));
  EXPECT_EQ(device.engine().learned_count(), 1u);
}

TEST(EngineSync, AnUnreadLearningFilePublishesNothingUntilReloaded) {
  TempFolder cloud;
  Device laptop(cloud);
  Device desk(cloud);
  choose_other_reading(laptop.engine(), "gksrmf");
  ASSERT_EQ(laptop.sync().error, "");
  ASSERT_EQ(desk.sync().imported_words, 1u);
  ASSERT_EQ(desk.engine().save(), "");
  // This snapshot holds "gksrmf" and must stay byte for byte the same while the learning file is
  // unread.
  const std::string published = read_file(desk.snapshot());

  write_file(desk.home().store_path(), "{not json");
  desk.restart();
  ASSERT_NE(desk.engine().store_error(), "");
  // The engine now has no words. Publishing that would look to the laptop as if the word had been
  // deleted here.
  ASSERT_EQ(desk.engine().learned_count(), 0u);

  SyncOutcome refused = desk.sync();
  EXPECT_TRUE(refused.error.starts_with("learning file not loaded: ")) << refused.error;
  EXPECT_EQ(refused, failed_sync(refused.error));
  EXPECT_EQ(read_file(desk.snapshot()), published);

  // Saving new words over the damaged file does not make the live words the whole story.
  choose_other_reading(desk.engine(), "dkssud");
  ASSERT_EQ(desk.engine().save(), "");
  ASSERT_EQ(desk.engine().store_error(), "");
  // The save cleared store_error(), so sync cannot go by that alone. The engine now knows "dkssud"
  // but still not what the damaged file held, and keeps refusing until a reload succeeds.
  EXPECT_NE(desk.sync().error, "");
  EXPECT_EQ(read_file(desk.snapshot()), published);

  SyncOutcome other = laptop.sync();
  // The laptop still sees the old snapshot and so removes nothing.
  EXPECT_EQ(other.removed_words, 0u);
  EXPECT_EQ(raws(laptop.engine()), Words{"gksrmf"});

  // Once the file reads again, the words it lacks come back from the other device.
  ASSERT_EQ(desk.engine().reload_learning(), "");
  SyncOutcome resumed = desk.sync();
  EXPECT_EQ(resumed.error, "");
  // The desk had "gksrmf" in an earlier run and lacks it now. It is taken back from the laptop and
  // not treated as deleted here.
  EXPECT_EQ(resumed.imported_words, 1u);
  EXPECT_EQ(raws(desk.engine()), (Words{"dkssud", "gksrmf"}));
  EXPECT_EQ(laptop.sync().removed_words, 0u);
  EXPECT_EQ(raws(laptop.engine()), (Words{"dkssud", "gksrmf"}));
}

TEST(EngineSync, CandidatesAreExistingCloudFoldersAsText) {
  TempFolder root;
  // The byte FF can never occur in UTF-8, so this path has no exact form as text.
  const fs::path home = root / "home\xFF";
  fs::create_directories(home / "Dropbox");
  fs::create_directories(home / "Library/CloudStorage/OneDrive-Personal");
  // Has the name of a cloud folder but is a plain file, so it must not be offered.
  write_file(home / "Library/CloudStorage/Dropbox", "a file, not a folder");
  EngineHome engine_home;
  auto engine = engine_home.open();

  // The bad byte comes back as U+FFFD, written here as its three UTF-8 bytes. The folders are
  // still found under the real name; only the text returned differs.
  const std::string text = (root / "home\xEF\xBF\xBD").string();
  std::vector<SyncCandidate> expected = {
      {"OneDrive", text + "/Library/CloudStorage/OneDrive-Personal"},
      {"Dropbox", text + "/Dropbox"},
  };
  EXPECT_EQ(engine->sync_candidates(home.string()), expected);
  // A home that does not exist gives an empty list, not an error.
  EXPECT_EQ(engine->sync_candidates((root / "nobody").string()), std::vector<SyncCandidate>{});
}

TEST(EngineSync, CandidatesNeverDependOnTheWorkingFolder) {
  TempFolder root;
  fs::create_directories(root / "Dropbox");
  // Seen from the root, an empty home would lead to "Dropbox" and the relative one to
  // "relative/Dropbox". Both exist, so a lookup through the working folder would find them.
  fs::create_directories(root / "relative/Dropbox");
  EngineHome engine_home;
  auto engine = engine_home.open();
  const fs::path working = fs::current_path();
  // The working folder belongs to the whole process, so it is put back before the results are
  // checked and before the temporary folder goes away.
  fs::current_path(root.path());
  std::vector<SyncCandidate> empty_home = engine->sync_candidates("");
  std::vector<SyncCandidate> relative_home = engine->sync_candidates("relative");
  fs::current_path(working);
  EXPECT_EQ(empty_home, std::vector<SyncCandidate>{});
  EXPECT_EQ(relative_home, std::vector<SyncCandidate>{});
}

TEST(EngineSync, DeviceIdsAndTheSubfolder) {
  EngineHome home;
  auto engine = home.open();
  std::string first = engine->new_sync_device_id("");
  std::string second = engine->new_sync_device_id("");
  // Sixteen lowercase hexadecimal digits, which also makes the id usable as a file name.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) {
    return std::isxdigit(c) && !std::isupper(c);
  })) << first;
  // Both calls pass the same empty label, so the id cannot depend on the label alone.
  EXPECT_NE(first, second);
  EXPECT_EQ(engine->sync_subfolder(), "Gareum/sync");
}

TEST(EngineBundle, ExportImportRoundTrip) {
  EngineHome from_home;
  auto from = from_home.open();
  choose_other_reading(*from, "gksrmf");
  choose_other_reading(*from, "dkssud");
  from->set_exceptions({"iPhone"}, {"hello"});
  const std::string text = from->export_bundle(R"({"mode":"auto","a":[1]})");

  EngineHome to_home;
  auto to = to_home.open();
  // The result counts the words, the keep entries and the convert entries, then gives the settings
  // and an empty error. The settings come back with their keys sorted: "mode" went in before "a".
  EXPECT_EQ(to->import_bundle(text),
            (ImportResult{from->learned_count(), 1, 1, R"({"a":[1],"mode":"auto"})", ""}));
  // Whole entries in the same order, not just the same words.
  EXPECT_EQ(to->learned_words(), from->learned_words());
  EXPECT_EQ(to->keep_list(), Words{"iPhone"});
  EXPECT_EQ(to->convert_list(), Words{"hello"});
  // Both parts of the bundle show in typing: the learned word keeps "gksrmf" in Latin letters, and
  // the convert list turns "hello" into the Hangul on the same keys.
  EXPECT_EQ(committed(*to, "gksrmf hello "), "gksrmf ㅗ디ㅣㅐ ");
  // An import changes memory only; save writes it.
  EXPECT_FALSE(fs::exists(to_home.store_path()));
  EXPECT_EQ(to->save(), "");
  EXPECT_EQ(raws(*to_home.open()), (Words{"dkssud", "gksrmf"}));

  // Settings that are not an object still give a bundle, with an empty settings object.
  EXPECT_EQ(to->import_bundle(from->export_bundle("not json")).settings, "{}");
}

TEST(EngineBundle, ARefusedImportChangesNothing) {
  EngineHome home;
  auto engine = home.open();
  choose_other_reading(*engine, "gksrmf");
  engine->set_exceptions({"iPhone"}, {});
  // Empty text, text that is not JSON, a bundle of another kind and one of another format number
  // are each refused.
  const std::string texts[] = {"", "not a bundle", R"({"Format":1,"Kind":"something else"})",
                               R"({"Format":2,"Kind":"dorudez-bundle"})"};
  for (const std::string& text : texts) {
    ImportResult result = engine->import_bundle(text);
    EXPECT_NE(result.error, "") << text;
    EXPECT_EQ(result, failed_import(result.error)) << text;
  }
  // The word and the list set before the attempts are still there, so a refusal does not clear
  // them first.
  EXPECT_EQ(engine->learned_count(), 1u);
  EXPECT_EQ(engine->keep_list(), Words{"iPhone"});
}

}  // namespace
}  // namespace gareum::engine::engine_sync_test
