// The user's memory as the learning tool reads it (files, the learned-words reader, the fingerprint
// and the protected keys) and the replay engine built from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fsx.h"
#include "learn_fixture.h"
#include "replay.h"

namespace gareum_learn::replay {
namespace {

namespace fs = std::filesystem;
using gareum::test::write_file;
using testing::Home;

// A whole learning block holding one rule, which keeps "zkfrk" as typed. The END line needs its
// BEGIN line, because a dictionary with the END line alone is refused with dictionary_format.
const std::string kBlock = "# BEGIN GAREUM LEARNING v1\nkeep\tzkfrk\n# END GAREUM LEARNING v1\n";

class Replay : public ::testing::Test {
 protected:
  void put(const char* name, std::string_view bytes) { write_file(home.paths.app_data / name, bytes); }
  // Reads the folder again on each call, so a test changes a file with put() and compares a new
  // Memory with one it took earlier.
  Result<Memory> read() { return Memory::read(home.paths.app_data); }

  Home home;
};

TEST_F(Replay, NoFilesIsAnEmptyMemory) {
  auto memory = read();
  ASSERT_TRUE(memory.ok()) << memory.code().text;
  EXPECT_EQ(memory->dictionary, "");
  EXPECT_FALSE(memory->words.has_value());
  EXPECT_TRUE(memory->preferences()->empty());
  EXPECT_TRUE(memory->protected_keys()->empty());
  // The fingerprint is a hash over five joined hashes, one per memory file, and a missing file
  // counts as zero bytes. With no files at all it is therefore the hash of the empty hash repeated
  // five times.
  std::string empty = fsx::sha("");
  EXPECT_EQ(memory->fingerprint, fsx::sha(empty + empty + empty + empty + empty));

  for (const char* name : {"dictionary.txt", "keep.txt", "convert.txt", "dictionary-subscription.txt"})
    put(name, "");
  // This one cannot be left empty like the four text files, since an empty words.json is refused.
  // It gets the smallest content the reader takes.
  put("words.json", R"({"Format":1})");
  auto present = read();
  ASSERT_TRUE(present.ok());
  EXPECT_NE(present->fingerprint, memory->fingerprint);  // the learned words are bytes of their own
  fs::remove(home.paths.app_data / "words.json");
  // With words.json gone, four empty files remain and the fingerprint is back to that of an empty
  // folder: an empty text file and a missing one are the same memory.
  EXPECT_EQ(read()->fingerprint, memory->fingerprint);
}

TEST_F(Replay, AMemoryThatCannotBeReadIsRefused) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    Code code;
  };
  // The oversized keep list is 2 * 1,048,576 + 1 = 2,097,153 bytes, one past the limit. The
  // unmatched marker is readable text with a broken structure, which is why its code differs from
  // the others.
  const Case cases[] = {
      {"an empty learned-words file", "words.json", "", codes::memory_unreadable},
      {"an unknown format", "words.json", R"({"Format":3})", codes::memory_unreadable},
      {"the format twice", "words.json", R"({"Format":1,"format":1})", codes::memory_unreadable},
      {"a fractional sequence", "words.json", R"({"Format":1,"Entries":[{"Sequence":1.5}]})",
       codes::memory_unreadable},
      {"a negative sequence", "words.json", R"({"Format":2,"Entries":[{"Sequence":-1}]})",
       codes::memory_unreadable},
      {"a null Korean flag", "words.json", R"({"Format":2,"Entries":[{"Korean":null}]})",
       codes::memory_unreadable},
      {"trailing text", "words.json", R"({"Format":1} x)", codes::memory_unreadable},
      {"a dictionary that is not UTF-8", "dictionary.txt", "keep\t\xff\n", codes::memory_unreadable},
      {"a keep list over 2 MiB", "keep.txt", std::string(2'097'153, 'a'), codes::memory_unreadable},
      {"an unmatched marker", "dictionary.txt", "# END GAREUM LEARNING v1\n", codes::dictionary_format},
  };
  for (const Case& c : cases) {
    // A new home for each case, so that a bad file left by one case cannot cause the refusal
    // expected of the next.
    Home fresh;
    write_file(fresh.paths.app_data / c.file, c.bytes);
    EXPECT_EQ(Memory::read(fresh.paths.app_data).code(), c.code) << c.name;
  }
  // The target exists and is short, plain text, so neither a dangling link nor bad bytes nor size
  // explains the refusal: convert.txt is refused for being a link.
  put("target.txt", "keep\tword\n");
  fs::create_symlink(home.paths.app_data / "target.txt", home.paths.app_data / "convert.txt");
  EXPECT_EQ(read().code(), codes::memory_unreadable);
}

TEST(Preferences, TheLearnedWordsReaderTakesBothNamingsAndBothShapes) {
  // Two byte order marks and white space before the JSON are skipped. The first entry is an object
  // with mixed member names, the second an array whose places are raw, keys, Korean flag,
  // sequence, context, Korean weight and English weight.
  auto words = parse_preferences(
      "\xEF\xBB\xBF\xEF\xBB\xBF \n{\"format\":2,\"Other\":{},\"entries\":["
      R"({"Raw":"zkfrk","keys":"zkfrk","Korean":true,"Sequence":18446744073709551615,"Context":null,)"
      R"("KoreanWeight":2.5,"englishweight":9},)"
      R"(["dkssud","dkssud",false,7,"ctx",1,3e0]]})");
  ASSERT_TRUE(words.has_value());
  ASSERT_EQ(words->size(), 2u);
  const gareum::prefs::LearnedWord& first = (*words)[0];
  EXPECT_EQ(first.raw, "zkfrk");
  EXPECT_TRUE(first.korean);
  // The sequence in the text is 2^64 - 1, which does not fit a signed 64-bit number; it is held at
  // the largest value instead of wrapping to -1.
  EXPECT_EQ(first.sequence, INT64_MAX);
  EXPECT_EQ(first.context, "");
  EXPECT_EQ(first.korean_weight, 2.5);
  EXPECT_EQ(first.english_weight, 0.0);  // a member named all in small letters is another member
  EXPECT_EQ((*words)[1], (gareum::prefs::LearnedWord{"dkssud", "dkssud", false, 7, "ctx", 1.0, 3.0}));

  EXPECT_TRUE(parse_preferences(R"({"format":1,"entries":null})")->empty());
  // An array is accepted at the top level as well; [1] holds no words, while [] is refused below.
  EXPECT_TRUE(parse_preferences("[1]")->empty());
  // Among these, 1.0 is no valid format although it equals 1, an array entry of eight values is
  // one too long, and "raw" beside "Raw" counts as the same member given twice.
  for (const char* refused :
       {"", "{}", "[]", R"({"Format":1,"Entries":{}})", R"({"Format":1.0})",
        R"({"Format":1,"Entries":[[1,2,3,4,5,6,7,8]]})", R"({"Format":1,"Entries":[{"Raw":1}]})",
        R"({"Format":1,"Entries":[{"KoreanWeight":"1"}]})",
        R"({"Format":1,"Entries":[{"raw":"a","Raw":"b"}]})", "\"\xff\""})
    EXPECT_FALSE(parse_preferences(refused).has_value()) << refused;
}

TEST_F(Replay, TheFingerprintFollowsEveryFileTheLearningBlockIncluded) {
  put("dictionary.txt", "keep\tgithub\n");
  std::string before = read()->fingerprint;
  put("dictionary.txt", "keep\tgithub\n" + kBlock);
  std::string with_block = read()->fingerprint;
  // The block changes the fingerprint even though protected_keys() passes over its rules.
  EXPECT_NE(with_block, before);
  put("dictionary-subscription.txt", "keep\tother\n");
  EXPECT_NE(read()->fingerprint, with_block);
}

TEST_F(Replay, TheProtectedKeysAreWhatTheUserDecidedOutsideTheLearningBlock) {
  put("dictionary.txt", "keep\tGitHub\nconvert\t한글\n" + kBlock + "fix\tteh\tthe\n");
  put("dictionary-subscription.txt", "유지\tSlack\n");
  put("keep.txt", "# kept\nvimrc\n 보물 \n");
  put("convert.txt", "# converted\ndkssud\n");
  put("words.json", R"({"Format":2,"Entries":[{"Keys":"QWErt"},{"Raw":"x"}]})");
  auto keys = read()->protected_keys();
  ASSERT_TRUE(keys.ok());
  // Keys are in small letters, and Hangul is turned into the keys that type it: 한글 gives gksrmf
  // and 보물 gives qhanf. The empty key comes from the learned word without "Keys". The fix rule
  // adds nothing, and zkfrk is absent because it stands in the block alone.
  EXPECT_EQ(*keys,
            (std::set<std::string>{"", "dkssud", "github", "gksrmf", "qhanf", "qwert", "slack", "vimrc"}));

  put("dictionary.txt", "keep\tzkfrk\n" + kBlock);
  // The same word stands inside and outside the block here; the line outside is enough to protect
  // it.
  EXPECT_TRUE(read()->protected_keys()->contains("zkfrk"));
}

TEST_F(Replay, TheEngineReadsTheCandidateBlockInPlaceOfTheDictionarysOwn) {
  auto memory = read();
  ASSERT_TRUE(memory.ok());
  auto plain = Engine::new_(*memory, std::nullopt);
  ASSERT_TRUE(plain.ok());
  // The reading without any rule, kept as the baseline for the comparisons below.
  eval::Reading converted = plain->decide("zkfrk");
  ASSERT_TRUE(converted.korean);  // the word this test learns is not English to the engine
  EXPECT_EQ(plain->decide("hello").text, "hello");

  put("dictionary.txt", "keep\tgithub\n" + kBlock);
  memory = read();
  EXPECT_EQ(Engine::new_(*memory, std::nullopt)->decide("zkfrk").text, "zkfrk");
  // nullopt leaves the dictionary's own block in force, while a list, even an empty one, replaces
  // it. The keep rule for zkfrk is gone here and the word converts again.
  EXPECT_EQ(Engine::new_(*memory, std::vector<asset::Entry>())->decide("zkfrk").text, converted.text);
  auto other = Engine::new_(*memory, std::vector<asset::Entry>{{"convert", "qwxz", {}}});
  EXPECT_EQ(other->decide("zkfrk").text, converted.text);

  // The user's keep list still holds when the candidate block is empty.
  put("keep.txt", "zkfrk\n");
  EXPECT_EQ(Engine::new_(*read(), std::vector<asset::Entry>())->decide("zkfrk").text, "zkfrk");
  // Emptied so that the learned word alone can explain the next result; it has Korean weight 0 and
  // English weight 4.
  put("keep.txt", "");
  put("words.json", R"({"Format":2,"Entries":[["zkfrk","zkfrk",false,1,"",0,4]]})");
  EXPECT_EQ(Engine::new_(*read(), std::vector<asset::Entry>())->decide("zkfrk").text, "zkfrk");

  // A tab separates the fields of a dictionary line, so a word containing one is refused.
  EXPECT_EQ(Engine::new_(*memory, std::vector<asset::Entry>{{"keep", "a\tb", {}}}).code(),
            codes::invalid_entry);
  // Set on the Memory directly, without a final newline or a block, so the refusal comes from
  // Engine::new_ and not from reading the file.
  memory->dictionary = "keep\tgithub";
  EXPECT_EQ(Engine::new_(*memory, std::vector<asset::Entry>{{"keep", "zkfrk", {}}}).code(),
            codes::dictionary_format);
}

TEST_F(Replay, ADecisionTeachesTheEngineNothing) {
  auto engine = Engine::new_(*read(), std::nullopt);
  ASSERT_TRUE(engine.ok());
  eval::Reading korean = engine->decide("dkssud");
  ASSERT_TRUE(korean.korean);
  // ";" inside a word flips it, as the user does to choose the other reading; the application
  // would learn that choice when Space commits it.
  eval::Reading flipped = engine->decide("dkssud;");
  EXPECT_EQ(flipped.text, "dkssud");
  EXPECT_FALSE(flipped.korean);
  // Had the flip been learned, this would now be "dkssud" as typed.
  EXPECT_EQ(engine->decide("dkssud").text, korean.text);
}

}  // namespace
}  // namespace gareum_learn::replay
