// Asset files, the learning block's markers and rendering, and its locked rewrite of the dictionary.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "asset.h"
#include "learn_fixture.h"
#include "state.h"

namespace gareum_learn::asset {
namespace {

namespace fs = std::filesystem;
using gareum::test::mode_of;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::Home;
using testing::LockHolder;

// The marker lines as they stand in the dictionary, line feed included: kBegin is 27 bytes and
// kEnd 25, which the expected ranges below count on.
const std::string kBegin = "# BEGIN GAREUM LEARNING v1\n";
const std::string kEnd = "# END GAREUM LEARNING v1\n";

// Every entry made here carries the one source "s-1"; rendered blocks hold only kind and word, so
// the source never shows in the expected text.
Entry keep(std::string word) {
  return {"keep", std::move(word), {"s-1"}};
}
Entry convert(std::string word) {
  return {"convert", std::move(word), {"s-1"}};
}

// Reading the bytes back and serializing them again checks every field at once, including the
// escaped quote in a"b and an entry whose source list is empty.
TEST(Asset, FilesAreWrittenInFieldOrderAndReadLeniently) {
  Asset asset{12, -3, 2, {{"keep", "a\"b", {"s-1", "s-2"}}, {"convert", "한글", {}}}, "verified", 4};
  const std::string bytes =
      R"({"version":12,"created":-3,"generation":2,"entries":[{"kind":"keep","word":"a\"b","sources":["s-1","s-2"]},)"
      R"({"kind":"convert","word":"한글","sources":[]}],"verdict":"verified","seal":4})";
  EXPECT_EQ(serialize(asset), bytes);
  auto reread = parse_asset(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);

  // A key the asset does not know is ignored, a missing field takes zero, an empty list or an
  // empty string, and a null seal stays null.
  auto empty = parse_asset(R"( {"note":[1],"seal":null} )");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(serialize(*empty),
            R"({"version":0,"created":0,"generation":0,"entries":[],"verdict":"","seal":null})");

  // Lenient reading has limits: empty text, a top level that is not an object, an entry without
  // its word or its sources, a negative version, a repeated key and text after the object are all
  // refused with the same code.
  for (const char* refused : {"", "[]", R"({"entries":[{"kind":"keep","word":"a"}]})",
                              R"({"entries":[{"kind":"keep","sources":[]}]})", R"({"version":-1})",
                              R"({"seal":1,"seal":2})", R"({"verdict":"x"} x)"})
    EXPECT_EQ(parse_asset(refused).code(), codes::state_corrupt) << refused;
}

// The number in the file name finds the asset, while the version inside decides where it is saved:
// asset-3.json holding version 7 is read as version 7 and saved as asset-7.json. A file that is
// not there is a successful read with no value.
TEST(Asset, AVersionIsReadByItsFileNameAndRewrittenUnderItsOwnVersion) {
  Home home;
  state::Store store(home.paths.state);
  auto missing = store.asset(3);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);

  write_file(asset_path(home.paths.state, 3), R"({"version":7,"verdict":"verified"})");
  auto read = store.asset(3);
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(*read);
  EXPECT_EQ((*read)->version, 7u);
  ASSERT_TRUE(store.save_asset(**read).ok());
  EXPECT_TRUE(fs::exists(home.paths.state / "assets/asset-7.json"));
  EXPECT_EQ(mode_of(home.paths.state / "assets/asset-7.json"), 0600u);

  // A file that exists but does not parse is an error, so callers can tell damage from absence.
  write_file(asset_path(home.paths.state, 4), "{");
  EXPECT_EQ(store.asset(4).code(), codes::state_corrupt);
}

// A range is a start and an end offset, the end just past the terminator of the END line. In the
// third case the block starts at 2 and ends at 2 + 27 + 7 + 25 = 61. Without a last line feed the
// end is one byte earlier, 51 for an empty block at 0, and with two carriage returns before it two
// bytes later, 54. A marker with a space in front is an ordinary line.
TEST(Block, RangesCoverTheMarkerLinesWithTheirTerminators) {
  struct Case {
    std::string text;
    std::optional<Range> range;
  };
  const std::string crlf = "# BEGIN GAREUM LEARNING v1\r\nkeep\tx\r\n# END GAREUM LEARNING v1\r\n";
  const Case cases[] = {
      {"", std::nullopt},
      {"keep\ta\n # BEGIN GAREUM LEARNING v1\n", std::nullopt},
      {"a\n" + kBegin + "keep\tx\n" + kEnd + "b\n", Range{2, 2 + kBegin.size() + 7 + kEnd.size()}},
      {"a\n" + crlf, Range{2, 2 + crlf.size()}},
      {kBegin + "# END GAREUM LEARNING v1", Range{0, kBegin.size() + kEnd.size() - 1}},
      {kBegin + "# END GAREUM LEARNING v1\r\r\n", Range{0, kBegin.size() + kEnd.size() + 2}},
  };
  for (const Case& c : cases) {
    auto range = block_range(c.text);
    ASSERT_TRUE(range.ok()) << c.text;
    EXPECT_EQ(*range, c.range) << c.text;
  }
  // Markers must form exactly one pair in order or be absent. Two blocks, a lone marker, a second
  // END and a nested BEGIN are all refused, since it would be unclear which bytes may be replaced.
  for (const std::string& malformed :
       {kBegin + kEnd + kBegin + kEnd, kEnd, kBegin, "x\n" + kBegin + "keep\ty\n", kBegin + kEnd + kEnd,
        kBegin + kBegin + kEnd}) {
    EXPECT_EQ(block_range(malformed).code(), codes::dictionary_format) << malformed;
  }

  // The adaptive markers differ from the block's own by one word and count as ordinary text, so
  // removing the block leaves that neighbour in place, even directly after the END line.
  const std::string adaptive =
      "# BEGIN GAREUM ADAPTIVE LEARNING v1\nkeep\tz\n# END GAREUM ADAPTIVE LEARNING v1\n";
  auto own = without_block("keep\ta\n" + kBegin + "keep\tx\n" + kEnd + adaptive);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(*own, "keep\ta\n" + adaptive);
}

// A new block replaces the old one where it stood, or goes at the end when there was none; no
// entries means no block. Lines are sorted by kind, then word, so "convert" comes before "keep"
// and "a" before "ab", and the repeated keep("a") is written once. The block uses plain line feeds
// even among CRLF lines, whose own terminators stay.
TEST(Block, RenderSortsDeduplicatesAndKeepsEveryByteOutsideTheBlock) {
  struct Case {
    std::string existing;
    std::vector<Entry> entries;
    std::string expected;
  };
  const std::string block_ab = kBegin + "keep\ta\nkeep\tb\n" + kEnd;
  const Case cases[] = {
      {"", {}, ""},
      {"keep\tmine", {}, "keep\tmine"},
      {"", {keep("b"), keep("a")}, block_ab},
      {"keep\tmine\n", {keep("b"), keep("a")}, "keep\tmine\n" + block_ab},
      {"", {keep("b"), keep("a"), convert("z"), keep("a")}, kBegin + "convert\tz\nkeep\ta\nkeep\tb\n" + kEnd},
      {"",
       {keep("two words"), keep("ab"), keep("a")},
       kBegin + "keep\ta\nkeep\tab\nkeep\ttwo words\n" + kEnd},
      {"x\r\n" + kBegin + "keep\told\n" + kEnd + "y", {}, "x\r\ny"},
      {"x\n# BEGIN GAREUM LEARNING v1\r\nkeep\told\r\n# END GAREUM LEARNING v1\r\ny\r\n",
       {keep("b"), keep("a")},
       "x\n" + block_ab + "y\r\n"},
      {"keep\tmine" + std::string("\n") + kBegin + kEnd + "no final line break",
       {keep("a"), keep("b")},
       "keep\tmine\n" + block_ab + "no final line break"},
  };
  for (const Case& c : cases) {
    auto rendered = render(c.existing, c.entries);
    ASSERT_TRUE(rendered.ok()) << c.existing << rendered.code().text;
    EXPECT_EQ(*rendered, c.expected) << c.existing;
  }
}

TEST(Block, RenderRefusesEntriesItCannotWriteAndFilesItCannotExtend) {
  const std::pair<std::vector<Entry>, Code> entry_cases[] = {
      {{{"Keep", "a", {}}}, codes::invalid_entry},
      {{keep("")}, codes::invalid_entry},
      {{keep("a\tb")}, codes::invalid_entry},
      {{keep("a#b")}, codes::invalid_entry},
      {{keep("a\nb")}, codes::invalid_entry},
      {{convert("a\rb")}, codes::invalid_entry},
      {{keep("fine"), {"nofix", "a", {}}}, codes::invalid_entry},
  };
  // The existing text is itself malformed here, a BEGIN without its END, yet the answer is
  // invalid_entry: entries are checked before the markers. One bad entry refuses the whole list,
  // even after a good one.
  for (const auto& [entries, code] : entry_cases)
    EXPECT_EQ(render(kBegin, entries).code(), code) << entries.front().word;
  // Appending after a line without a terminator would glue the BEGIN marker to the user's entry,
  // so the text is refused. Broken markers are refused even when there is nothing to write.
  EXPECT_EQ(render("keep\tmine", {keep("a")}).code(), codes::dictionary_format);
  EXPECT_EQ(render(kEnd, {}).code(), codes::dictionary_format);
}

// The members initialize in the order declared, so home must stay first: both paths are taken from
// it. Each test gets a fresh fixture and with it a fresh Home.
class DictionaryFile : public ::testing::Test {
 protected:
  Home home;
  fs::path app = home.paths.app_data;
  fs::path dictionary = app / "dictionary.txt";
};

// The result says whether the file was written. With no entries and no file nothing is, though the
// lock file already appears because the lock is taken first.
TEST_F(DictionaryFile, AMissingFileIsCreatedWithTheBlockAndTheSameBlockIsNotWrittenTwice) {
  auto untouched = write_block(app, {});
  ASSERT_TRUE(untouched.ok());
  EXPECT_FALSE(*untouched);
  EXPECT_FALSE(fs::exists(dictionary));
  EXPECT_EQ(mode_of(app / ".dictionary.lock"), 0600u);

  // Under this umask a file merely created with mode 0644 would end up 0600, so the check below
  // shows that the mode is set explicitly. The umask belongs to the whole process and is put back
  // before any assertion can leave the test.
  mode_t previous = ::umask(077);
  auto written = write_block(app, {keep("b"), convert("a")});
  ::umask(previous);
  ASSERT_TRUE(written.ok());
  EXPECT_TRUE(*written);
  EXPECT_EQ(read_file(dictionary), kBegin + "convert\ta\nkeep\tb\n" + kEnd);
  EXPECT_EQ(mode_of(dictionary), 0644u);

  // The same entries in another order render to the same bytes, so nothing is written.
  auto again = write_block(app, {convert("a"), keep("b")});
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);

  // Removing the last entries empties the file but does not delete it.
  ASSERT_TRUE(write_block(app, {}).ok());
  EXPECT_EQ(read_file(dictionary), "");
}

TEST_F(DictionaryFile, ARewriteKeepsTheUsersLinesAndTheFileMode) {
  for (unsigned mode : {0600u, 0644u}) {
    write_file(dictionary, "keep\tmine\n" + kBegin + "keep\told\n" + kEnd + "convert\t한글\n",
               fs::perms(mode));
    auto written = write_block(app, {keep("new")});
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(read_file(dictionary), "keep\tmine\n" + kBegin + "keep\tnew\n" + kEnd + "convert\t한글\n");
    EXPECT_EQ(mode_of(dictionary), mode);
  }
}

TEST_F(DictionaryFile, TheFileIsLeftAsItWasOnEveryRefusal) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    Code code;
  };
  const std::string kept = "keep\tmine\n";
  // The bound is tested from both sides: one byte over it cannot be read, while a file exactly at
  // the bound can be, but leaves no room for the block.
  const Case cases[] = {
      {"no final line break", [&] { write_file(dictionary, "keep\tmine"); }, codes::dictionary_format},
      {"not UTF-8", [&] { write_file(dictionary, "keep\t\xff\n"); }, codes::dictionary_format},
      {"over the bound", [&] { write_file(dictionary, std::string(kDictionaryLimit + 1, '\n')); },
       codes::dictionary_format},
      {"a block that takes it over the bound",
       [&] { write_file(dictionary, std::string(kDictionaryLimit, '\n')); }, codes::dictionary_format},
      {"a linked dictionary",
       [&] {
         write_file(home / "elsewhere.txt", kept);
         fs::create_symlink(home / "elsewhere.txt", dictionary);
       },
       codes::dictionary_unsafe},
      {"a linked lock",
       [&] {
         write_file(home / "lock", "");
         fs::create_symlink(home / "lock", app / ".dictionary.lock");
       },
       codes::dictionary_unsafe},
      {"a folder as the lock", [&] { fs::create_directory(app / ".dictionary.lock"); },
       codes::dictionary_unsafe},
      {"a folder as the dictionary", [&] { fs::create_directory(dictionary); }, codes::dictionary_unsafe},
  };
  // The folder is rebuilt for each case so that no link, lock or folder of the previous one
  // remains. The link targets lie outside it and survive.
  for (const Case& c : cases) {
    fs::remove_all(app);
    fs::create_directories(app);
    c.arrange();
    std::string before = fs::is_regular_file(dictionary) ? read_file(dictionary) : "";
    EXPECT_EQ(write_block(app, {keep("a")}).code(), c.code) << c.name;
    EXPECT_EQ(fs::is_regular_file(dictionary) ? read_file(dictionary) : "", before) << c.name;
  }
  // The write did not go through the symbolic link either. A missing application folder is
  // reported, not created.
  EXPECT_EQ(read_file(home / "elsewhere.txt"), kept);
  EXPECT_EQ(write_block(home / "no such folder", {keep("a")}).code(), codes::dictionary_unavailable);
  EXPECT_FALSE(fs::exists(home / "no such folder"));
}

// The refusal comes while the holder is in scope; leaving the inner block releases the lock, and
// the same write then succeeds.
TEST_F(DictionaryFile, ALockHeldByAnotherProcessRefusesAtOnce) {
  write_file(dictionary, "keep\tmine\n");
  {
    LockHolder other(app / ".dictionary.lock");
    ASSERT_TRUE(other.held());
    EXPECT_EQ(write_block(app, {keep("a")}).code(), codes::dictionary_busy);
  }
  EXPECT_EQ(read_file(dictionary), "keep\tmine\n");
  EXPECT_TRUE(write_block(app, {keep("a")}).ok());
}

// The second argument is the text of the first read, with no value for a file that was absent. The
// cases are an edit, a file that appeared and one that vanished in between; each must leave the
// disk as it is now.
TEST_F(DictionaryFile, AChangeBetweenTheTwoReadsIsNotOverwritten) {
  using Text = std::optional<std::string>;
  const Text mine = "keep\tmine\n";
  const std::pair<Text, Text> cases[] = {
      {mine, "keep\tmine\nconvert\tedit\n"}, {std::nullopt, mine}, {mine, std::nullopt}};
  for (const auto& [before, now] : cases) {
    fs::remove(dictionary);
    if (now)
      write_file(dictionary, *now);
    EXPECT_EQ(replace_dictionary(dictionary, before, "new\n").code(), codes::dictionary_changed);
    EXPECT_EQ(fs::exists(dictionary), now.has_value());
    if (now) {
      EXPECT_EQ(read_file(dictionary), *now);
    }
  }
  // When the text still matches, the replacement goes through.
  write_file(dictionary, *mine);
  EXPECT_TRUE(replace_dictionary(dictionary, mine, "new\n").ok());
  EXPECT_EQ(read_file(dictionary), "new\n");
}

}  // namespace
}  // namespace gareum_learn::asset
