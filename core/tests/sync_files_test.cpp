// The sync files: exact bytes, reader rules, size limits, the peer listing and atomic writes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "sync.h"
#include "sync_value.h"

namespace gareum::sync {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;

// Stands for the reading device in the peer tests: `read_peers` passes over the file named after
// it and drops a copy whose device field equals it.
constexpr std::string_view kDevice = "0f1e2d3c4b5a6978";
// Holds only what the reader insists on; the rules test leaves out each of the four members in
// turn and expects a refusal. The text must end in its closing brace, because `snapshot_with` cuts
// off the last character.
constexpr std::string_view kMinimal = R"({"format":1,"kind":"gareum-sync","device":"aa","written":5})";

// A minimal snapshot with `members` added at the end.
std::string snapshot_with(std::string_view members) {
  std::string text(kMinimal);
  // The brace goes so that the new members land inside the object: `"keep":"a"` gives
  // `..."written":5,"keep":"a"}`. `members` must not be empty, or a dangling comma would make
  // every such case fail for the wrong reason.
  text.pop_back();
  return text.append(",").append(members).append("}");
}

// Compares whole texts instead of parsing them back, so member order, the `.0` on whole weights
// and the empty members that are still written out all count.
TEST(SyncFiles, WritesTheSnapshotByteForByte) {
  Snapshot snapshot;
  snapshot.device = kDevice;
  snapshot.label = "Mac";
  snapshot.platform = "macOS";
  snapshot.written = 1700000000;
  snapshot.words.push_back(SyncWord{"gksrmf", "gksrmf", true, "", 1.0, 0.0, 1700000000});
  EXPECT_EQ(
      serialize(snapshot),
      R"({"format":1,"kind":"gareum-sync","device":"0f1e2d3c4b5a6978","label":"Mac","platform":"macOS",)"
      R"("written":1700000000,"words":[{"raw":"gksrmf","keys":"gksrmf","korean":true,"context":"",)"
      R"("korean_weight":1.0,"english_weight":0.0,"updated":1700000000}],"removed":[],"keep":[],)"
      R"("convert":[],"adaptive":null,"settings":{}})");

  // Nested objects come out sorted whatever their order on input; U+0001 is escaped.
  snapshot.words.clear();
  snapshot.removed.push_back(Tombstone{word_key("가", "rk", ""), 7});
  snapshot.keep = {"hello", "\"q\""};
  // Dereferenced without a check, so the literal has to stay one that `parse_value` accepts. Its
  // `z` before `a` and `y` before `b` come out swapped, while the array keeps its order.
  snapshot.adaptive = *parse_value(R"({"z":1,"a":[0.25,-2,{"y":null,"b":true}]})");
  snapshot.settings["b"] = SyncSetting{json::Value(2.0), 3};
  snapshot.settings["a"] = SyncSetting{json::Value("텍스트"), 4};
  EXPECT_EQ(
      serialize(snapshot),
      R"({"format":1,"kind":"gareum-sync","device":"0f1e2d3c4b5a6978","label":"Mac","platform":"macOS",)"
      R"("written":1700000000,"words":[],"removed":[{"key":"가\u0001rk\u0001","updated":7}],)"
      R"("keep":["hello","\"q\""],"convert":[],"adaptive":{"a":[0.25,-2,{"b":true,"y":null}],"z":1},)"
      R"("settings":{"a":{"value":"텍스트","updated":4},"b":{"value":2.0,"updated":3}}})");
}

// The digest has to stay the same when only the time of writing moves, yet change with the
// content.
TEST(SyncFiles, DigestIgnoresTheWrittenTime) {
  Snapshot one;
  one.device = kDevice;
  one.written = 100;
  // A copy, so that `written` is the only difference between the two until the label changes.
  Snapshot two = one;
  two.written = 200;
  EXPECT_EQ(digest(one), digest(two));
  EXPECT_EQ(digest(one).size(), 64u);
  // Without this step a digest that returned the same text for everything would pass.
  two.label = "other";
  EXPECT_NE(digest(one), digest(two));
}

TEST(SyncFiles, WritesAndReadsTheState) {
  // An empty state still writes its four members; none is left out for being empty.
  EXPECT_EQ(serialize(State{}), R"({"words":{},"removed":[],"settings":{},"last_written":""})");

  State state;
  // `b` goes in before `a`, but the expected text has `a` first, so the output does not depend on
  // the order of insertion.
  state.words[word_key("b", "b", "")] = Stamp{"k|1.0000|0.0000", 9};
  state.words[word_key("a", "a", "")] = Stamp{"e|0.0000|2.5000", 8};
  state.removed = {Tombstone{word_key("c", "c", ""), 7}};
  state.settings["mode"] = Stamp{"\"auto\"", 6};
  state.last_written = std::string(64, 'f');
  std::string text = serialize(state);
  // The literal before the `+` stops just after the opening quote of `last_written`; the 64
  // letters fill the value and the last piece adds the closing quote and brace.
  EXPECT_EQ(text, R"({"words":{"a\u0001a\u0001":{"fingerprint":"e|0.0000|2.5000","updated":8},)"
                  R"("b\u0001b\u0001":{"fingerprint":"k|1.0000|0.0000","updated":9}},)"
                  R"("removed":[{"key":"c\u0001c\u0001","updated":7}],)"
                  R"("settings":{"mode":{"fingerprint":"\"auto\"","updated":6}},"last_written":")" +
                      std::string(64, 'f') + R"("})");
  EXPECT_EQ(parse_state(text), state);
}

TEST(SyncFiles, Fingerprints) {
  EXPECT_EQ(word_fingerprint(true, 1.5, 0.0), "k|1.5000|0.0000");
  // The first letter follows the flag, `k` for true and `e` for false, and both weights are
  // rounded to four decimals: 0.00004 becomes 0.0000 and 2.71828 becomes 2.7183.
  EXPECT_EQ(word_fingerprint(false, 0.00004, 2.71828), "e|0.0000|2.7183");
  // Below the fourth decimal a change does not show.
  EXPECT_EQ(word_fingerprint(true, 1.00001, 0.0), word_fingerprint(true, 1.00002, 0.0));
}

TEST(SyncFiles, SnapshotReaderRules) {
  // Has no `context` and gives `korean_weight` as a plain 1, so its accepted case shows that the
  // context may be missing and that a weight needs no decimal point.
  const std::string word =
      R"({"raw":"a","keys":"a","korean":true,"korean_weight":1,"english_weight":0.5,"updated":3})";
  // The number cases sit at the edges: 4294967297 is 2^32 + 1 and would pass as format 1 if cut to
  // 32 bits, and 18446744073709551615 is the largest 64-bit unsigned value, with the next one
  // refused. Integers written as `1.0` or `5e0` are refused too. A repeated known member such as
  // `device` spoils the file, but a repeated unknown one such as `extra` does not.
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {std::string(kMinimal), true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(kMinimal), true},
      {std::string(kMinimal) + " \n\t", true},
      {std::string(kMinimal) + " x", false},
      {R"({"kind":"gareum-sync","device":"aa","written":5})", false},
      {R"({"format":1,"device":"aa","written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"aa"})", false},
      {R"({"format":2,"kind":"gareum-sync","device":"aa","written":5})", false},
      {R"({"format":1,"kind":"Gareum-sync","device":"aa","written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"","written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"aa","device":"bb","written":5})", false},
      {R"({"format":4294967297,"kind":"gareum-sync","device":"aa","written":5})", false},
      {R"({"format":1.0,"kind":"gareum-sync","device":"aa","written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"aa","written":-5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"aa","written":5e0})", false},
      {R"({"format":1,"kind":"gareum-sync","device":"aa","written":18446744073709551615})", true},
      {R"({"format":1,"kind":"gareum-sync","device":"aa","written":18446744073709551616})", false},
      {R"({"format":1,"kind":"gareum-sync","device":null,"written":5})", false},
      {R"({"format":1,"kind":"gareum-sync","device":7,"written":5})", false},
      {R"(["format",1])", false},
      {snapshot_with(R"("extra":[1,{"x":2}],"extra":3)"), true},
      {snapshot_with("\"words\":[" + word + "]"), true},
      {snapshot_with(
           R"("words":[{"raw":"a","keys":"a","korean":1,"korean_weight":1,"english_weight":0,"updated":3}])"),
       false},
      {snapshot_with(
           R"("words":[{"raw":"a","keys":"a","korean":true,"korean_weight":1,"english_weight":0}])"),
       false},
      {snapshot_with(
           R"("words":[{"raw":"a","raw":"b","keys":"a","korean":true,"korean_weight":1,"english_weight":0,"updated":3}])"),
       false},
      {snapshot_with(R"("words":[["a","a",true,"",1,0,3]])"), false},
      {snapshot_with(R"("words":{})"), false},
      {snapshot_with(R"("removed":[{"key":"k","updated":1,"note":"x"}])"), true},
      {snapshot_with(R"("removed":[{"key":"k"}])"), false},
      {snapshot_with(R"("keep":["a","b"],"convert":[])"), true},
      {snapshot_with(R"("keep":["a",null])"), false},
      {snapshot_with(R"("keep":"a")"), false},
      {snapshot_with(R"("label":null)"), false},
      {snapshot_with(R"("adaptive":[1,2])"), true},
      {snapshot_with(R"("settings":{"a":{"value":null,"updated":1}})"), true},
      {snapshot_with(R"("settings":{"a":{"updated":1}})"), false},
      {snapshot_with(R"("settings":[])"), false},
  };
  // Checks only whether a snapshot comes back; the values read are the next test's concern. The
  // text is printed on failure because the cases have no names.
  for (const Case& c : cases)
    EXPECT_EQ(parse_snapshot(c.text).has_value(), c.accepted) << c.text;
}

TEST(SyncFiles, SnapshotDefaultsAndValues) {
  auto minimal = parse_snapshot(kMinimal);
  // An assertion that stops the test, since the lines below dereference the result.
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->label, "");
  EXPECT_EQ(minimal->platform, "");
  EXPECT_TRUE(minimal->words.empty());
  EXPECT_TRUE(minimal->keep.empty());
  EXPECT_TRUE(minimal->settings.empty());
  EXPECT_TRUE(minimal->adaptive.is_null());

  // The word lacks a context and carries an unknown `x`; it must read as an empty context with `x`
  // ignored.
  auto full = parse_snapshot(snapshot_with(
      R"("words":[{"raw":"a","keys":"a","korean":false,"korean_weight":0,"english_weight":1.5,"updated":3,"x":1}],)"
      R"("settings":{"s":{"value":1,"updated":1},"s":{"value":[2],"updated":2}})"));
  ASSERT_TRUE(full);
  ASSERT_EQ(full->words.size(), 1u);
  EXPECT_EQ(full->words[0], (SyncWord{"a", "a", false, "", 0.0, 1.5, 3}));
  // A repeated setting name keeps its last value.
  ASSERT_EQ(full->settings.count("s"), 1u);
  EXPECT_EQ(full->settings.at("s").updated, 2u);
  EXPECT_EQ(full->settings.at("s").value, json::Value::array({2}));
}

// Unlike a snapshot, a state that cannot be read is not reported: `load_state` returns an empty
// one.
TEST(SyncFiles, StateReaderRules) {
  TempFolder folder;
  const fs::path path = folder / "sync-state.json";
  // The key `k` appears twice on purpose. Inside `words` a repeated name is accepted and the later
  // entry wins, giving `g` and 2.
  const std::string good =
      R"({"words":{"k":{"fingerprint":"f","updated":1},"k":{"fingerprint":"g","updated":2}}})";
  // `empty` is true both for a refused text such as `[` and for a valid one with nothing in it,
  // such as `{}`. A leading byte order mark leads to an empty state here, though the snapshot
  // reader accepts even two.
  struct Case {
    std::string text;
    bool empty;
  } cases[] = {
      {"{}", true},
      {"[", true},
      {"", true},
      {good, false},
      {"\xEF\xBB\xBF" + good, true},
      {R"({"words":{},"words":{}})", true},
      {R"({"last_written":null})", true},
      {R"({"removed":[{"key":"k","updated":1.5}]})", true},
      {R"({"settings":{"s":{"fingerprint":"f"}}})", true},
      {R"({"other":{"deep":[1,2]},"last_written":"x"})", false},
  };
  // Each case overwrites the same path, which works because `write_file` truncates.
  for (const Case& c : cases) {
    write_file(path, c.text);
    EXPECT_EQ(load_state(path) == State{}, c.empty) << c.text;
  }
  write_file(path, good);
  EXPECT_EQ(load_state(path).words.at("k"), (Stamp{"g", 2}));
  EXPECT_EQ(load_state(folder / "missing.json"), State{});
}

TEST(SyncFiles, FilesAreReadUpToTheirSizeLimit) {
  TempFolder folder;
  std::string text(kMinimal);
  // Pads with spaces, which the reader allows after the object, so that size alone decides. This
  // text is exactly `kMaxFileBytes` long and is still read; one more space in `b.json` puts it
  // over.
  text.append(kMaxFileBytes - text.size(), ' ');
  write_file(folder / "a.json", text);
  write_file(folder / "b.json", text + " ");
  EXPECT_TRUE(read_snapshot(folder / "a.json"));
  EXPECT_FALSE(read_snapshot(folder / "b.json"));
  // Both files name device `aa`, not `kDevice`, so neither is dropped as this device's own; the
  // oversized one has to show up in `skipped`.
  Peers peers = read_peers(folder.path(), kDevice);
  EXPECT_EQ(peers.snapshots.size(), 1u);
  EXPECT_EQ(peers.skipped, 1u);

  State state;
  state.last_written = "x";
  std::string state_text = serialize(state);
  write_file(folder / "state", state_text + std::string(kMaxFileBytes - state_text.size(), ' '));
  EXPECT_EQ(load_state(folder / "state"), state);
  // The `+ 1` makes the file one byte longer than the limit, and the same state that loaded above
  // now comes back empty.
  write_file(folder / "state", state_text + std::string(kMaxFileBytes - state_text.size() + 1, ' '));
  EXPECT_EQ(load_state(folder / "state"), State{});
}

TEST(SyncFiles, PeersAreTheOtherDevicesFilesInNameOrder) {
  TempFolder folder;
  auto named = [](std::string_view device) {
    return R"({"format":1,"kind":"gareum-sync","device":")" + std::string(device) + R"(","written":5})";
  };
  // Written before `a.json`, so that listing in order of creation would fail the comparison below.
  write_file(folder / "b.json", named("bbbb"));
  write_file(folder / "a.json", named("aaaa"));
  write_file(folder / "c.json", "\xEF\xBB\xBF" + named("cccc"));
  // Neither read nor counted.
  write_file(folder / ".hidden.json", "broken");
  // The content is broken on purpose: if one of these names were read after all, `skipped` would
  // rise above 3.
  write_file(folder / "upper.JSON", "broken");
  write_file(folder / "a.json.tmp", "broken");
  write_file(folder / "a.json.Xy12ab.tmp", "broken");
  write_file(folder / "\xFF.json", "broken");
  write_file(folder / (std::string(kDevice) + ".json"), "broken");
  // Read but dropped without counting: another file naming this device.
  write_file(folder / "copy.json", named(kDevice));
  // Counted as skipped.
  write_file(folder / "damaged.json", "{");
  // A lone 0xE9 byte is not valid UTF-8, so this file counts as damaged although its JSON
  // structure is complete.
  write_file(folder / "latin1.json", named("\xE9"));
  fs::create_directory(folder / "folder.json");

  Peers peers = read_peers(folder.path(), kDevice);
  std::vector<std::string> devices;
  for (const Snapshot& snapshot : peers.snapshots)
    devices.push_back(snapshot.device);
  EXPECT_EQ(devices, (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
  // The three are `damaged.json`, `latin1.json` and the directory `folder.json`.
  EXPECT_EQ(peers.skipped, 3u);

  // A missing folder means no peers, not a failure.
  Peers none = read_peers(folder / "missing", kDevice);
  EXPECT_TRUE(none.snapshots.empty());
  EXPECT_EQ(none.skipped, 0u);
}

TEST(SyncFiles, WriteAtomicReportsWhatFailed) {
  TempFolder folder;
  write_file(folder / "file", "kept");
  // `file` is a regular file, so no folder can be made below it. A returned value is an error
  // message, and its prefix tells which step failed.
  auto dir_error = write_atomic(folder / "file" / "sync" / "a.json", "x");
  ASSERT_TRUE(dir_error);
  EXPECT_TRUE(dir_error->starts_with("dir: ")) << *dir_error;
  EXPECT_EQ(read_file(folder / "file"), "kept");

  // A folder in the target's place: the rename fails and no temporary file stays behind.
  fs::create_directories(folder / "sync" / "a.json");
  auto write_error = write_atomic(folder / "sync" / "a.json", "x");
  ASSERT_TRUE(write_error);
  EXPECT_TRUE(write_error->starts_with("write: ")) << *write_error;
  // The one entry left is the `a.json` folder itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sync"), fs::directory_iterator()), 1);

  // No value means success; the missing folder `new` is created on the way.
  ASSERT_FALSE(store_state(folder / "new" / "sync-state.json", State{}));
  EXPECT_EQ(read_file(folder / "new" / "sync-state.json"), serialize(State{}));
  EXPECT_EQ(test::mode_of(folder / "new" / "sync-state.json"), 0600u);
}

TEST(SyncFiles, WritersNeverShareATemporaryFile) {
  TempFolder folder;
  const fs::path path = folder / "a.json";
  // What a fixed temporary name would trip over.
  fs::create_directory(folder / "a.json.tmp");
  // The target must exist before the reader starts, because `read_file` returns an empty string
  // for a missing file and the reader would count that as torn.
  ASSERT_FALSE(write_atomic(path, "first"));
  EXPECT_EQ(read_file(path), "first");

  // Equal lengths with different digits: a mixture of the two, or a partly written file, matches
  // neither string.
  const std::string one(65536, '1');
  const std::string two(65536, '2');
  std::atomic<bool> torn = false;
  std::atomic<bool> writing = true;
  std::thread reader([&] {
    while (writing) {
      std::string seen = read_file(path);
      if (seen != "first" && seen != one && seen != two)
        torn = true;
    }
  });
  std::vector<std::thread> writers;
  for (const std::string* text : {&one, &two}) {
    // `text` is captured by value because the loop variable is gone before the thread ends; `one`
    // and `two` themselves outlive the joins.
    writers.emplace_back([&, text] {
      for (int n = 0; n < 40; ++n)
        EXPECT_FALSE(write_atomic(path, *text));
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  // Cleared only after both writers are joined, so the reader keeps looking during all 80 writes;
  // joining it before the check makes its last finding count.
  writing = false;
  reader.join();
  EXPECT_FALSE(torn);
  // Only the target and the folder in the way remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace gareum::sync
