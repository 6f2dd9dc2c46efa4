// Per-application adaptation: bias and fading, recording limits, merging, the strict reader and the file.
#include "adaptive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gareum::adaptive {
namespace {

namespace fs = std::filesystem;

// Checks how per-application correction counts become a bias, fade with time, merge, and survive
// encoding and storage. The tests pass day numbers in explicitly, so fading does not depend on the
// clock. Most in-memory tests build an Adaptation through record and read it back through counts,
// bias or the change counter, which must move only on real changes. The decoder tests feed it JSON
// text directly, and the file tests work in a temporary directory of their own, covering the path
// from load through record to store.
constexpr std::uint64_t kToday = 20000;

// Starting at 1000 keeps the numbers used here at four digits, so byte order of the names equals
// numeric order. The eviction test relies on this to know which identifier is smaller.
std::string name_for(int n) {
  std::string name = "com.example.app";
  return name + std::to_string(1000 + n);
}

TEST(Adaptive, BiasOfCounts) {
  // The expected values fit 0.4 * ln((korean + 1) / (english + 1)), limited to -1 and 1, with
  // counts halved every 30 days. One fresh Korean count gives 0.4 * ln 2 = 0.27726; after 30 days
  // it is 0.5 and gives 0.4 * ln 1.5 = 0.16219. Twelve would give 1.026 and are cut to 1.
  struct Case {
    double korean, english;
    std::uint64_t days_old;
    double bias;
  } cases[] = {
      {1, 0, 0, 0.27726},  {1, 0, 30, 0.16219}, {1, 0, 60, 0.08926}, {2, 1, 0, 0.16219}, {0, 3, 0, -0.55452},
      {11, 0, 0, 0.99396}, {12, 0, 0, 1.0},     {0, 0, 0, 0.0},      {0, 40, 0, -1.0},
  };
  for (const Case& c : cases) {
    AppCounts counts{c.korean, c.english, kToday - c.days_old};
    // The tolerance is half a unit of the fifth decimal, the precision of the table.
    EXPECT_NEAR(counts.bias(kToday), c.bias, 5e-6) << c.korean << " " << c.english << " " << c.days_old;
  }
  // A clock turned back fades nothing.
  EXPECT_NEAR((AppCounts{1, 0, kToday + 5}).bias(kToday), 0.27726, 5e-6);
}

TEST(Adaptive, RecordedCorrectionsGiveTheBias) {
  Adaptation adaptation;
  // An application without counts has a bias of exactly zero.
  EXPECT_EQ(adaptation.bias("com.apple.Notes", kToday), 0.0);
  adaptation.record("com.apple.Notes", true, kToday);
  EXPECT_NEAR(adaptation.bias("com.apple.Notes", kToday), 0.27726, 5e-6);
  EXPECT_NEAR(adaptation.bias("com.apple.Notes", kToday + 30), 0.16219, 5e-6);

  // Eleven corrections stay just below the limit and the twelfth reaches it, which is why the last
  // check can compare with exactly 1.0.
  for (int n = 0; n < 11; ++n)
    adaptation.record("one", true, kToday);
  EXPECT_NEAR(adaptation.bias("one", kToday), 0.99396, 5e-6);
  adaptation.record("one", true, kToday);
  EXPECT_EQ(adaptation.bias("one", kToday), 1.0);

  // A later correction fades the earlier counts first.
  adaptation.record("fade", true, kToday);
  // The Korean count of 1 fades over 30 days to 0.5 before the English one is added, and the
  // stored day moves forward.
  adaptation.record("fade", false, kToday + 30);
  auto counts = adaptation.counts("fade");
  ASSERT_TRUE(counts);
  EXPECT_DOUBLE_EQ(counts->korean, 0.5);
  EXPECT_DOUBLE_EQ(counts->english, 1.0);
  EXPECT_EQ(counts->day, kToday + 30);
}

TEST(Adaptive, RecordTrimsAndLimitsIdentifiers) {
  Adaptation adaptation;
  // Nothing is left after trimming, ideographic space included, so neither an entry nor a change
  // is recorded.
  adaptation.record(" \t\u3000 ", true, kToday);
  EXPECT_EQ(adaptation.changes(), 0u);
  EXPECT_EQ(adaptation.size(), 0u);

  adaptation.record("  com.apple.Safari\n", false, kToday);
  EXPECT_EQ(adaptation.changes(), 1u);
  EXPECT_TRUE(adaptation.counts("com.apple.Safari"));
  // Lookups trim the identifier as well, so the padded form finds the same entry. An English
  // correction makes the bias negative.
  EXPECT_LT(adaptation.bias(" com.apple.Safari ", kToday), 0.0);

  // A length of 256 is accepted; 257 is ignored entirely and leaves the change counter alone.
  adaptation.record(std::string(256, 'a'), true, kToday);
  EXPECT_EQ(adaptation.changes(), 2u);
  adaptation.record(std::string(257, 'a'), true, kToday);
  EXPECT_EQ(adaptation.changes(), 2u);
  EXPECT_EQ(adaptation.size(), 2u);
}

TEST(Adaptive, RecordEvictsTheOldestApplication) {
  Adaptation adaptation;
  // Fills the table to its limit, with entries 7 and 9 ten days older than the rest so that they
  // tie for eviction.
  for (int n = 0; n < 256; ++n)
    adaptation.record(name_for(n), true, kToday - (n == 7 || n == 9 ? 10 : 0));
  ASSERT_EQ(adaptation.size(), 256u);
  adaptation.record("newcomer", true, kToday);
  EXPECT_EQ(adaptation.size(), 256u);
  // Of the two oldest, the smaller identifier goes.
  EXPECT_FALSE(adaptation.counts(name_for(7)));
  EXPECT_TRUE(adaptation.counts(name_for(9)));
  EXPECT_TRUE(adaptation.counts("newcomer"));
}

TEST(Adaptive, ForgetAndClearCountOnlyRealChanges) {
  Adaptation adaptation;
  // Clearing an empty table and forgetting an absent name must not count as changes.
  adaptation.clear();
  EXPECT_FALSE(adaptation.forget("absent"));
  EXPECT_EQ(adaptation.changes(), 0u);

  adaptation.record("a", true, kToday);
  adaptation.record("b", true, kToday);
  EXPECT_TRUE(adaptation.forget(" a "));
  // Two records and one successful forget make three; clearing the remaining "b" then adds one,
  // however many entries it removes.
  EXPECT_EQ(adaptation.changes(), 3u);
  adaptation.clear();
  EXPECT_EQ(adaptation.changes(), 4u);
  EXPECT_EQ(adaptation.size(), 0u);
}

TEST(Adaptive, AbsorbKeepsTheLargerCounts) {
  Adaptation mine;
  // Two corrections 30 days ago are stored as 2 and are worth 1 today.
  mine.record("shared", true, kToday - 30);
  mine.record("shared", true, kToday - 30);
  const std::uint64_t mine_changes = mine.changes();

  // Smaller or equal counts change nothing, not even the stored day.
  Adaptation smaller;
  // One correction from the same day is below the stored 2, so the merge must leave the entry
  // untouched.
  smaller.record("shared", true, kToday - 30);
  mine.absorb(smaller, kToday);
  EXPECT_EQ(mine.changes(), mine_changes);
  EXPECT_EQ(mine.counts("shared")->day, kToday - 30);

  Adaptation larger;
  // Each side wins one count: the Korean 2 has faded to 1 against 0, and the English 1 stands
  // against 0.
  larger.record("shared", false, kToday);
  larger.record("fresh", true, kToday - 30);
  mine.absorb(larger, kToday);
  // Two applications changed, yet one absorb counts as a single change.
  EXPECT_EQ(mine.changes(), mine_changes + 1);
  AppCounts shared = *mine.counts("shared");
  EXPECT_DOUBLE_EQ(shared.korean, 1.0);  // 2 faded by one half-life
  EXPECT_DOUBLE_EQ(shared.english, 1.0);
  EXPECT_EQ(shared.day, kToday);
  AppCounts fresh = *mine.counts("fresh");
  // An application taken over for the first time is faded too: 1 from 30 days ago arrives as 0.5,
  // dated today.
  EXPECT_DOUBLE_EQ(fresh.korean, 0.5);
  EXPECT_EQ(fresh.day, kToday);
}

TEST(Adaptive, AppsAreListedInByteOrder) {
  Adaptation adaptation;
  // Recorded out of order on purpose. In bytes "B" (0x42) sorts before "a" (0x61), and the Hangul
  // name, starting with 0xEA, comes last.
  adaptation.record("b", true, kToday);
  adaptation.record("B", false, kToday);
  adaptation.record("\xEA\xB0\x80", true, kToday);  // 가
  adaptation.record("a", true, kToday - 30);
  auto rows = adaptation.apps(kToday);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].name, "B");
  EXPECT_EQ(rows[1].name, "a");
  EXPECT_EQ(rows[2].name, "b");
  EXPECT_EQ(rows[3].name, "\xEA\xB0\x80");
  // Rows carry counts already faded to the given day, not the stored ones.
  EXPECT_DOUBLE_EQ(rows[1].korean, 0.5);
  EXPECT_NEAR(rows[1].bias, 0.16219, 5e-6);
}

TEST(Adaptive, EncodesExactly) {
  Adaptation adaptation;
  EXPECT_EQ(adaptation.encode(), "{\"apps\":{},\"schema_version\":1}");
  // Recorded in reverse order to show that the output is sorted. The quotation mark in the other
  // name must come out escaped, and counts keep a decimal part while days are integers.
  adaptation.record("com.b", true, 19000);
  adaptation.record("com.a\"x", false, 19001);
  adaptation.record("com.a\"x", false, 19001);
  EXPECT_EQ(adaptation.encode(),
            "{\"apps\":{\"com.a\\\"x\":{\"day\":19001,\"english\":2.0,\"korean\":0.0},"
            "\"com.b\":{\"day\":19000,\"english\":0.0,\"korean\":1.0}},\"schema_version\":1}");

  auto decoded = Adaptation::decode(adaptation.encode());
  ASSERT_TRUE(std::holds_alternative<Adaptation>(decoded));
  EXPECT_EQ(std::get<Adaptation>(decoded).encode(), adaptation.encode());
  // Decoding is not a change, so the counter starts at zero.
  EXPECT_EQ(std::get<Adaptation>(decoded).changes(), 0u);
}

TEST(Adaptive, DecoderRules) {
  // The cases mark out what the strict reader takes: objects may also be written as arrays, and a
  // repeated identifier is allowed although a repeated field is not. Negative zero passes as a
  // weight while -0.5 fails, and a day may go up to 18446744073709551615.
  struct Case {
    std::string text;
    std::string error;  // start of the error, "" when it decodes
    std::size_t apps = 0;
  } cases[] = {
      {"{\"apps\":{},\"schema_version\":1}", "", 0},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"schema_version\":1,\"apps\":{}}\r\n", "", 0},
      {"[1,{\"a\":[1,0.5,3],\"b\":{\"day\":2,\"korean\":1,\"english\":0}}]", "", 2},
      {"{\"apps\":{\"a\":[1,0,1],\"a\":[0,1,2]},\"schema_version\":1}", "", 1},
      {"{\"apps\":{\"a\":[1,-0.0,1]},\"schema_version\":1}", "", 1},
      {"{\"apps\":{},\"schema_version\":1,\"extra\":0}", "parse: unknown field", 0},
      {"{\"apps\":{},\"schema_version\":1,\"schema_version\":1}", "parse: duplicate field `schema_version`",
       0},
      {"{\"apps\":{}}", "parse: missing field `schema_version`", 0},
      {"{\"schema_version\":1}", "parse: missing field `apps`", 0},
      {"{\"apps\":{\"a\":{\"korean\":1,\"english\":0}},\"schema_version\":1}", "parse: missing field `day`",
       0},
      {"{\"apps\":{\"a\":{\"korean\":1,\"english\":0,\"day\":1,\"x\":1}},\"schema_version\":1}",
       "parse: unknown field", 0},
      {"{\"apps\":{\"a\":{\"korean\":1,\"korean\":1,\"english\":0,\"day\":1}},\"schema_version\":1}",
       "parse: duplicate field `korean`", 0},
      {"{\"apps\":{\"a\":[1,0,-1]},\"schema_version\":1}", "parse: integer out of range", 0},
      {"{\"apps\":{\"a\":[1,0,-0]},\"schema_version\":1}", "", 1},
      {"{\"apps\":{\"a\":[1,0,1.5]},\"schema_version\":1}", "parse: invalid type: floating point number", 0},
      {"{\"apps\":{\"a\":[1,0,18446744073709551615]},\"schema_version\":1}", "", 1},
      {"{\"apps\":{\"a\":[1,0]},\"schema_version\":1}", "parse: invalid length", 0},
      {"{\"apps\":{\"a\":[1,0,1,1]},\"schema_version\":1}", "parse: invalid length", 0},
      {"{\"apps\":{\"a\":[\"1\",0,1]},\"schema_version\":1}", "parse: invalid type: string", 0},
      {"{\"apps\":[],\"schema_version\":1}", "parse: invalid type: sequence", 0},
      {"{\"apps\":{},\"schema_version\":1} x", "parse: ", 0},
      {"[1,{},2]", "parse: invalid length", 0},
      {"{\"apps\":{},\"schema_version\":2}", "unknown schema 2", 0},
      {"{\"apps\":{},\"schema_version\":-1}", "parse: integer out of range", 0},
      {"{\"apps\":{\"a\":[1,-0.5,1]},\"schema_version\":1}", "invalid weights", 0},
      {"not json", "parse: ", 0},
  };
  for (const Case& c : cases) {
    auto decoded = Adaptation::decode(c.text);
    if (c.error.empty()) {
      // The streamed message is evaluated only when the assertion fails. That matters because
      // std::get<std::string> would throw on a decoded Adaptation.
      ASSERT_TRUE(std::holds_alternative<Adaptation>(decoded))
          << c.text << " -> " << std::get<std::string>(decoded);
      EXPECT_EQ(std::get<Adaptation>(decoded).size(), c.apps) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.text;
      // Only the start is compared, so details after it may vary.
      EXPECT_TRUE(std::get<std::string>(decoded).starts_with(c.error))
          << c.text << " -> " << std::get<std::string>(decoded);
    }
  }

  // A repeated identifier keeps its last value.
  auto repeated = Adaptation::decode("{\"apps\":{\"a\":[1,0,1],\"a\":[0,1,2]},\"schema_version\":1}");
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(std::get<Adaptation>(repeated).counts("a"), (AppCounts{0, 1, 2}));
}

TEST(Adaptive, TooManyApps) {
  // Builds an object with the given number of distinct names, putting a comma before each one but
  // the first.
  auto text_with = [](int apps) {
    std::string text = "{\"schema_version\":1,\"apps\":{";
    for (int n = 0; n < apps; ++n)
      text += (n ? ",\"" : "\"") + name_for(n) + "\":[1,0,1]";
    return text + "}}";
  };
  EXPECT_TRUE(std::holds_alternative<Adaptation>(Adaptation::decode(text_with(256))));
  // One application too many makes decoding fail, whereas record makes room by evicting an entry.
  auto decoded = Adaptation::decode(text_with(257));
  ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
  EXPECT_EQ(std::get<std::string>(decoded), "too many apps");
}

// Gives each file test a fresh directory and removes it afterwards. The "support" directory is
// only named, not created, so a store without an earlier write has to create it.
class AdaptiveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/gareum-adaptive-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ / "support" / "adaptive.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& bytes) {
    fs::create_directories(path_.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the test goes on.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(AdaptiveFile, StoreAndLoadPreserveCountsExactly) {
  Adaptation adaptation;
  // Three days of fading leave about 0.93 with a 30-day half-life. Such a value has no short
  // decimal form, so the equality checks below show that no precision is lost in the file.
  adaptation.record("com.apple.Notes", true, kToday - 3);
  adaptation.record("com.apple.Notes", false, kToday);
  adaptation.record("com.apple.Terminal", false, kToday - 1);

  // Under this mask an ordinary new file would be readable by others, so the 0600 below must come
  // from store. The mask belongs to the whole process and is put back; EXPECT is used in between
  // because a failing ASSERT would return before that.
  mode_t previous = ::umask(022);
  EXPECT_EQ(adaptation.store(path_), std::nullopt);
  ::umask(previous);
  EXPECT_EQ(contents(path_), adaptation.encode());
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::mask, fs::perms(0600));
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));

  Loaded loaded = Adaptation::load(path_);
  EXPECT_EQ(loaded.error, std::nullopt);
  EXPECT_EQ(loaded.adaptation.counts("com.apple.Notes"), adaptation.counts("com.apple.Notes"));
  EXPECT_EQ(loaded.adaptation.counts("com.apple.Terminal"), adaptation.counts("com.apple.Terminal"));
  EXPECT_EQ(loaded.adaptation.encode(), adaptation.encode());
}

TEST_F(AdaptiveFile, LoadFailures) {
  // A missing file is a normal first start: no error, no counts and nothing to set aside.
  Loaded missing = Adaptation::load(path_);
  EXPECT_EQ(missing.error, std::nullopt);
  EXPECT_EQ(missing.adaptation.size(), 0u);
  EXPECT_TRUE(missing.adaptation.unread().empty());

  const std::string empty = "{\"apps\":{},\"schema_version\":1}";
  // Trailing spaces are valid JSON, so size is the only difference between the accepted file at
  // the limit and the refused one a byte above it.
  write(empty + std::string(kMaxFileBytes - empty.size(), ' '));
  EXPECT_EQ(Adaptation::load(path_).error, std::nullopt);
  write(empty + std::string(kMaxFileBytes + 1 - empty.size(), ' '));
  EXPECT_EQ(Adaptation::load(path_).error, "file larger than 256 KB");

  // The byte 0xFF can't occur in UTF-8. The error starts with "read: ", not "parse: ".
  write("{\"apps\":{\"\xff\":[1,0,1]},\"schema_version\":1}");
  EXPECT_TRUE(Adaptation::load(path_).error->starts_with("read: "));

  write("{\"apps\":{\"a\":[1,0,1]},\"schema_version\":2}");
  Loaded unknown = Adaptation::load(path_);
  EXPECT_EQ(unknown.error, "unknown schema 2");
  EXPECT_EQ(unknown.adaptation.size(), 0u);
  // The path is remembered so that a later store can set the file aside before writing.
  EXPECT_EQ(unknown.adaptation.unread(), path_);

  fs::remove(path_);
  // Opening a FIFO for reading normally waits for a writer, and there is none here; load has to
  // refuse it without hanging. The old file is removed first because mkfifo fails on an existing
  // name.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  EXPECT_EQ(Adaptation::load(path_).error, "read: not a regular file");
}

TEST_F(AdaptiveFile, UnreadableFileIsKeptBeforeTheFirstSave) {
  const std::string newer = "{\"apps\":{\"a\":[1,0,1]},\"schema_version\":2}";
  write(newer);
  Loaded loaded = Adaptation::load(path_);
  ASSERT_TRUE(loaded.error);
  // The unread path has to travel with the move, or store would not know that a file must be kept.
  Adaptation adaptation = std::move(loaded.adaptation);
  adaptation.record("com.apple.Notes", true, kToday);

  EXPECT_EQ(adaptation.store(path_), std::nullopt);
  const fs::path kept = path_.string() + ".unreadable";
  EXPECT_EQ(adaptation.kept(), kept);
  // The kept copy holds the original bytes, while the usual path now holds the new counts.
  EXPECT_EQ(contents(kept), newer);
  EXPECT_EQ(contents(path_), adaptation.encode());

  // Later saves replace the readable file without keeping anything more.
  adaptation.record("com.apple.Notes", true, kToday);
  EXPECT_EQ(adaptation.store(path_), std::nullopt);
  EXPECT_FALSE(fs::exists(path_.string() + ".unreadable.2"));
}

TEST_F(AdaptiveFile, StoreFailures) {
  // A regular file takes the place where the next line needs a directory.
  write("x");
  const fs::path blocked = path_ / "adaptive.json";  // its parent is a file
  EXPECT_TRUE(Adaptation().store(blocked)->starts_with("dir: "));

  fs::remove(path_);
  // A directory that is not empty can't be replaced by a file, so the write fails at the target.
  // The temporary file must then be gone and the directory's content untouched.
  fs::create_directories(path_ / "inside");
  auto error = Adaptation().store(path_);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("write: ")) << *error;
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));
  EXPECT_TRUE(fs::exists(path_ / "inside"));
}

}  // namespace
}  // namespace gareum::adaptive
