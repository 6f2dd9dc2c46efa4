// The learning file: exact bytes, reader rules, size limits, the lock, damaged files, concurrent saves.
#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"

namespace gareum::store {
namespace {

namespace fs = std::filesystem;

// A hex digest needs no JSON escaping, so the tests can paste it into file texts and expected
// bytes as it is.
const std::string kContext = digest::sha256_hex("한글");

// Gives each test its own temporary folder. path_ lies in a "support" subfolder that does not
// exist at first, so a test that opens or locks before calling write() also relies on the store to
// create that folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name has to be a writable array and not a pointer
    // to a literal.
    char name[] = "/tmp/gareum-store-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ / "support" / "words.json";
  }
  // Runs after a failed assertion too, and takes lock files and kept copies away with the folder.
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller reads it. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  fs::perms mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
  // The raw texts the file holds, sorted.
  std::vector<std::string> raws(const fs::path& path) {
    std::vector<std::string> out;
    // A missing or unreadable file gives an empty list here, so a comparison with expected words
    // fails instead of throwing.
    auto result = read(path);
    if (auto* words = std::get_if<std::vector<prefs::LearnedWord>>(&result))
      for (const prefs::LearnedWord& entry : *words)
        out.push_back(entry.raw);
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  fs::path path_;
};

prefs::LearnedWord word(std::string raw,
                        std::int64_t sequence,
                        double korean_weight,
                        double english_weight,
                        std::string context = "") {
  // The copy has to come before raw is moved from in the return statement.
  std::string keys = raw;
  // Equal weights count as Korean. The flag follows the weights so that an entry never contradicts
  // itself: 1.5725 against 1.0 is Korean, 0.0 against 0.85 is not.
  bool korean = korean_weight >= english_weight;
  return prefs::LearnedWord{std::move(raw),     std::move(keys), korean,        sequence,
                            std::move(context), korean_weight,   english_weight};
}

// A distinct storable word for each n.
std::string word_for(char lead, int n) {
  // Writes n in base 26 after the lead letter, lowest digit first: for lead 'a', 0 gives "aa", 26
  // gives "aab" and 1023 gives "ajnb". The loop body runs before the test so that 0 still gets a
  // digit. Two different n never share a text, which the count of 1024 entries in the two-writer
  // test depends on.
  std::string text(1, lead);
  do {
    text.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return text;
}

std::vector<prefs::LearnedWord> many_words(char lead, int count) {
  std::vector<prefs::LearnedWord> words;
  // Sequences run from 1 to count, and the entries at n = 0, 3, 6 and so on carry a context, so
  // both kinds are in the file.
  for (int n = 0; n < count; ++n)
    words.push_back(word(word_for(lead, n), n + 1, 1.5725, 0.85, n % 3 ? "" : kContext));
  return words;
}

// Pins the file's layout byte for byte: field order, no spaces, no final newline, and a fraction
// even on whole weights (1.0, 0.0). The stamps 7 and 9 are written as 1 and 2.
TEST_F(StoreTest, WritesExactBytes) {
  prefs::WordPreferences preferences;
  preferences.restore({word("gksrmf", 7, 1.5725, 1.0), word("hello", 9, 0.0, 0.85, kContext)});
  // With no file to read, open takes the current version as already written. The restore above
  // therefore does not make the store dirty, and without the version change on the next line flush
  // would return unchanged.
  Store store = Store::open(path_, preferences);
  preferences.set_enabled(false);  // moves the version only

  EXPECT_EQ(store.flush(preferences).status, Saved::Status::written);
  EXPECT_EQ(contents(path_),
            "{\"Format\":2,\"Entries\":["
            "{\"Raw\":\"gksrmf\",\"Keys\":\"gksrmf\",\"Korean\":true,\"Sequence\":1,\"Context\":\"\","
            "\"KoreanWeight\":1.5725,\"EnglishWeight\":1.0},"
            "{\"Raw\":\"hello\",\"Keys\":\"hello\",\"Korean\":false,\"Sequence\":2,\"Context\":\"" +
                kContext + "\",\"KoreanWeight\":0.0,\"EnglishWeight\":0.85}]}");
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));
}

TEST(StoreDocument, SerializesStringsAndNumbers) {
  Document document;
  document.entries.push_back(Entry{"a\"b\\c\n\t\x01/\x7f", "한글", true, -3, "", 1e-7, 0.30000000000000004});
  EXPECT_EQ(serialize(document),
            "{\"Format\":2,\"Entries\":[{\"Raw\":\"a\\\"b\\\\c\\n\\t\\u0001/\x7f\",\"Keys\":\"한글\","
            "\"Korean\":true,\"Sequence\":-3,\"Context\":\"\",\"KoreanWeight\":1e-7,"
            "\"EnglishWeight\":0.30000000000000004}]}");
  EXPECT_EQ(serialize(Document{}), "{\"Format\":2,\"Entries\":[]}");

  // The rows sit on both sides of the switch in notation: 0.00001234 stays plain and 0.000001234
  // gets an exponent, 1e15 stays plain and 1e16 does not. Values that are not finite are written
  // as null.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.85, "0.85"},
      {1.5725, "1.5725"},
      {16.0, "16.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.7086, "2.7086"},
      {0.0001, "0.0001"},
      {0.00001234, "0.00001234"},
      {0.000001234, "1.234e-6"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e300, "1.5e300"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    Document one;
    one.entries.push_back(Entry{"a", "a", false, 0, "", c.value, 0.0});
    std::string text = serialize(one);
    EXPECT_NE(text.find("\"KoreanWeight\":" + std::string(c.text) + ","), std::string::npos) << text;
    // A value written as null has no number to compare after reading back, so only finite ones
    // take the round trip.
    if (!std::isfinite(c.value))
      continue;
    auto parsed = parse_document(text);
    ASSERT_TRUE(std::holds_alternative<Document>(parsed)) << text;
    double back = std::get<Document>(parsed).entries[0].korean_weight;
    EXPECT_EQ(back, c.value);
    // -0.0 equals 0.0 under ==, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
}

TEST_F(StoreTest, ReadBackRenumbersStampsInOrder) {
  prefs::WordPreferences preferences;
  // The entries are given out of order on purpose: stamps 5, 17 and 40 come back as 1, 2 and 3,
  // with aa first and cc last. The order of the stamps survives a save, their values do not.
  preferences.restore({word("cc", 40, 1, 0), word("aa", 5, 0, 1, kContext), word("bb", 17, 2.5, 0.25)});
  Store store = Store::open(path_, preferences);
  preferences.set_enabled(false);
  ASSERT_EQ(store.flush(preferences).status, Saved::Status::written);

  auto result = read(path_);
  ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(result)));
  auto words = std::get<std::vector<prefs::LearnedWord>>(result);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], word("aa", 1, 0, 1, kContext));
  EXPECT_EQ(words[1], word("bb", 2, 2.5, 0.25));
  EXPECT_EQ(words[2], word("cc", 3, 1, 0));
}

// What reading a text gives: the entries, or the start of the error text.
struct ReadCase {
  std::string text;
  std::string error;  // "" when it reads
  std::size_t entries = 0;
};

// Runs each text through a real file, so the byte order mark, trailing bytes and size handling of
// read() take part and not just the parser.
TEST_F(StoreTest, ReaderRules) {
  // Leaves out the context and both weights, which shows that an entry may omit fields.
  const std::string entry = "{\"Raw\":\"ab\",\"Keys\":\"ab\",\"Korean\":true,\"Sequence\":3}";
  // Format and Entries may also start with a small letter, and both spellings count as one field
  // when duplicates are looked for. Unknown keys are skipped with whatever is nested in them. The
  // array form goes by position: missing trailing items take defaults, extra ones are errors.
  // 4294967298 is 2^32 + 2 and must be refused, not cut down to the valid format 2. The text with
  // a NUL passes its length, 15, because a plain literal would end at that byte; column 12 is the
  // last character before it.
  const ReadCase cases[] = {
      {"{\"format\":1,\"entries\":[]}", "", 0},
      {"{\"Format\":2}", "", 0},
      {"{\"Format\":1,\"Entries\":null}", "", 0},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"Format\":2,\"Entries\":[" + entry + "]}", "", 1},
      {"{\"Format\":2,\"Entries\":[" + entry + "]}\n", "", 1},
      {"{\"Format\":2,\"Entries\":[]} \t\r\n", "", 0},
      {"{\"Format\":2,\"Entries\":[]}x", "parse: ", 0},
      {"{\"Format\":2,\"Entries\":[]}\xEF\xBB\xBF", "parse: ", 0},
      {" \xEF\xBB\xBF{\"Format\":2}", "parse: ", 0},
      {std::string("{\"Format\":2}\0{}", 15), "parse: unexpected NUL byte at line 1 column 12", 0},
      {"{\"Extra\":{\"a\":[1,{\"b\":[[]]}]},\"Format\":2,\"Entries\":[{\"Raw\":\"ab\",\"More\":[1,2],"
       "\"Keys\":\"ab\"}]}",
       "", 1},
      {"{\"Format\":2,\"Format\":2}", "parse: duplicate field `Format`", 0},
      {"{\"format\":2,\"Format\":2}", "parse: duplicate field `Format`", 0},
      {"{\"Entries\":[],\"entries\":[],\"Format\":2}", "parse: duplicate field `Entries`", 0},
      {"{\"Entries\":[]}", "parse: missing field `Format`", 0},
      {"{\"Format\":3,\"Entries\":[]}", "unknown format 3", 0},
      {"{\"Format\":-1}", "unknown format -1", 0},
      {"{\"Format\":\"2\"}", "parse: invalid type: string", 0},
      {"{\"Format\":2.0}", "parse: invalid type: floating point number", 0},
      {"{\"Format\":4294967298}", "parse: integer out of range", 0},
      {"{\"Format\":2,\"Entries\":[{\"Sequence\":1.5}]}", "parse: invalid type: floating point number", 0},
      {"{\"Format\":2,\"Entries\":[{\"Sequence\":9223372036854775808}]}", "parse: integer out of range", 0},
      {"{\"Format\":2,\"Entries\":[{\"Sequence\":9223372036854775807},{\"Sequence\":-9223372036854775808}]}",
       "", 2},
      {"{\"Format\":2,\"Entries\":[{\"Korean\":null}]}", "parse: invalid type: null, expected a boolean", 0},
      {"{\"Format\":2,\"Entries\":[{\"Raw\":\"ab\",\"raw\":\"ab\"}]}", "parse: duplicate field `Raw`", 0},
      {"{\"Format\":2,\"Entries\":[{\"KoreanWeight\":1,\"koreanweight\":2}]}",
       "parse: duplicate field `KoreanWeight`", 0},
      {"{\"Format\":2,\"Entries\":[{\"KoreanWeight\":1e400}]}", "parse: ", 0},
      {"{\"Format\":2,\"Entries\":{}}", "parse: invalid type: map, expected a list of entries", 0},
      {"{\"Format\":2,\"Entries\":[7]}", "parse: invalid type: integer, expected an entry", 0},
      {"[2]", "", 0},
      {"[1,null]", "", 0},
      {"[2,[[\"ab\",\"ab\",true,5,\"\",1.5,0],[\"cd\"],[]]]", "", 3},
      {"[]", "parse: invalid length 0", 0},
      {"[2,[],1]", "parse: invalid length", 0},
      {"[2,[[\"ab\",\"ab\",true,5,\"\",1.5,0,1]]]", "parse: invalid length", 0},
      {"", "parse: ", 0},
      {"{\"Format\":2,", "parse: ", 0},
      {"\"words\"", "parse: invalid type: string, expected a document", 0},
  };
  for (const ReadCase& c : cases) {
    write(path_, c.text);
    auto result = read(path_);
    if (c.error.empty()) {
      // The streamed message is evaluated only when the assertion fails, so taking the string out
      // of the result does no harm when it holds entries.
      ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(result)))
          << c.text << " -> " << std::get<std::string>(result);
      EXPECT_EQ(std::get<std::vector<prefs::LearnedWord>>(result).size(), c.entries) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
      // Only the start of the error is compared, so most rows leave the rest of the wording and
      // the position open.
      EXPECT_TRUE(std::get<std::string>(result).starts_with(c.error))
          << c.text << " -> " << std::get<std::string>(result);
    }
  }
}

// Field names are accepted with a small first letter or wholly in small letters, as in
// "koreanweight" and "englishWeight". The whole number 2 reads as the weight 2.0.
TEST_F(StoreTest, ReaderFieldValues) {
  write(path_,
        "{\"Format\":2,\"Entries\":[{\"raw\":\"Ab\",\"keys\":\"ab\",\"korean\":true,\"sequence\":-4,"
        "\"context\":\"" +
            kContext +
            "\",\"koreanweight\":2,\"englishWeight\":0.5},"
            "{\"Raw\":null,\"Keys\":null,\"Context\":null,\"KOREANWEIGHT\":3}]}");
  auto result = read(path_);
  ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(result)));
  auto words = std::get<std::vector<prefs::LearnedWord>>(result);
  ASSERT_EQ(words.size(), 2u);
  // read() hands the stamp over as stored, -4 here; renumbering belongs to saving. It also keeps
  // the entry with empty texts below instead of dropping it.
  EXPECT_EQ(words[0], (prefs::LearnedWord{"Ab", "ab", true, -4, kContext, 2.0, 0.5}));
  // Nulls read as empty texts; a key spelled in capitals throughout is not a field.
  EXPECT_EQ(words[1], (prefs::LearnedWord{"", "", false, 0, "", 0.0, 0.0}));
}

TEST_F(StoreTest, ParseErrorsCarryLineAndColumn) {
  // Lines and columns count from 1. On the second line the number 1.5 takes columns 24 to 26, and
  // the error points at its last character.
  write(path_, "{\"Format\":2,\n\"Entries\":[{\"Sequence\":1.5}]}");
  auto result = read(path_);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find(" at line 2 column 26"), std::string::npos)
      << std::get<std::string>(result);

  write(path_, "{\"Format\":2}\n  nonsense");
  result = read(path_);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find("at line 2 column"), std::string::npos)
      << std::get<std::string>(result);
}

TEST_F(StoreTest, OpenRestoresEmptiesOrKeeps) {
  prefs::WordPreferences preferences;
  preferences.restore({word("gksrmf", 1, 1, 0)});

  // No file: the preferences stay and nothing is wrong.
  Store missing = Store::open(path_, preferences);
  EXPECT_EQ(missing.error(), "");
  EXPECT_EQ(preferences.count(), 1u);
  // Written equal to the current version means there is nothing to save, so starting without a
  // file does not create one on the next flush.
  EXPECT_EQ(missing.written(), preferences.version());
  EXPECT_FALSE(missing.unread());

  // A document without entries empties them.
  write(path_, "{\"Format\":2}");
  // A readable document replaces the preferences as a whole, even when that leaves none; only a
  // missing or bad file keeps them.
  Store empty = Store::open(path_, preferences);
  EXPECT_EQ(empty.error(), "");
  EXPECT_EQ(preferences.count(), 0u);
  EXPECT_EQ(empty.written(), preferences.version());

  // A bad file leaves them as they were.
  preferences.restore({word("gksrmf", 1, 1, 0)});
  write(path_, "{\"Format\":3,\"Entries\":[]}");
  Store unknown = Store::open(path_, preferences);
  EXPECT_EQ(unknown.error(), "unknown format 3");
  EXPECT_EQ(preferences.count(), 1u);
  EXPECT_EQ(unknown.written(), preferences.version());
  // A failed read alone does not make the store dirty, so the bad file is not overwritten until
  // something is learned.
  EXPECT_FALSE(unknown.is_dirty(preferences));
}

TEST_F(StoreTest, SizeLimit) {
  const std::string document = "{\"Format\":2,\"Entries\":[]}";
  prefs::WordPreferences preferences;
  preferences.restore({word("gksrmf", 1, 1, 0)});

  // Trailing spaces are valid after the document, so the size alone decides. One byte over the
  // limit is refused and the preferences keep their word.
  write(path_, document + std::string(kMaxFileBytes + 1 - document.size(), ' '));
  Store too_large = Store::open(path_, preferences);
  EXPECT_EQ(too_large.error(), "file larger than 512 KB");
  EXPECT_EQ(preferences.count(), 1u);

  write(path_, document + std::string(kMaxFileBytes - document.size(), ' '));
  ASSERT_EQ(fs::file_size(path_), kMaxFileBytes);
  // Exactly the limit is still accepted. The count falling to 0 proves that the file was read and
  // not skipped.
  Store exact = Store::open(path_, preferences);
  EXPECT_EQ(exact.error(), "");
  EXPECT_EQ(preferences.count(), 0u);
}

TEST_F(StoreTest, UnreadableFilesAreReported) {
  // The byte 0xff never occurs in UTF-8. Such a file is reported under "read: " and not "parse: ",
  // although the JSON around the byte is well formed.
  write(path_, "{\"Format\":2,\"Entries\":[{\"Raw\":\"\xff\"}]}");
  auto not_utf8 = read(path_);
  ASSERT_TRUE(std::holds_alternative<std::string>(not_utf8));
  EXPECT_TRUE(std::get<std::string>(not_utf8).starts_with("read: "));

  fs::remove(path_);
  fs::create_directory(path_);
  auto folder = read(path_);
  ASSERT_TRUE(std::holds_alternative<std::string>(folder));
  EXPECT_TRUE(std::get<std::string>(folder).starts_with("read: "));
  fs::remove(path_);

  // A FIFO is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  auto fifo = read(path_);
  ASSERT_TRUE(std::holds_alternative<std::string>(fifo));
  EXPECT_EQ(std::get<std::string>(fifo), "read: not a regular file");

  // An absent file is a result of its own and not an error text, which lets open tell a first
  // start from a failure.
  EXPECT_TRUE(std::holds_alternative<NoFile>(read(dir_ / "absent.json")));
}

TEST_F(StoreTest, DamagedFileIsKeptBeforeItIsReplaced) {
  const std::string damaged = "{\"Format\":2,\"Entries\":[{\"Raw\":\"gksrmf\",";
  write(path_, damaged);
  prefs::WordPreferences preferences;
  Store store = Store::open(path_, preferences);
  EXPECT_TRUE(store.error().starts_with("parse: "));
  EXPECT_TRUE(store.unread());

  // Nothing changed yet: the damaged file stays untouched.
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::unchanged);
  EXPECT_EQ(contents(path_), damaged);

  // Only a change gets a flush past its unchanged result, so the damaged bytes are moved aside no
  // earlier than the first real save.
  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::written);
  const fs::path kept = path_.string() + ".unreadable";
  EXPECT_EQ(store.kept(), kept);
  EXPECT_EQ(contents(kept), damaged);
  // Once the old bytes are kept and the new file is written, the store is back to normal: neither
  // the unread mark nor the error stays.
  EXPECT_FALSE(store.unread());
  EXPECT_EQ(store.error(), "");
  EXPECT_TRUE(std::holds_alternative<std::vector<prefs::LearnedWord>>(read(path_)));

  // A second damaged file never replaces the first one kept.
  write(path_, "garbage");
  Store again = Store::open(path_, preferences);
  // Remembering the same word again still counts as a change, which this flush needs in order to
  // write.
  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));
  EXPECT_EQ(again.flush(preferences).status, Saved::Status::written);
  // The first name is taken, so the next copy gets the suffix .2 and both damaged files remain.
  EXPECT_EQ(again.kept(), fs::path(path_.string() + ".unreadable.2"));
  EXPECT_EQ(contents(kept), damaged);
  EXPECT_EQ(contents(again.kept()), "garbage");
}

TEST_F(StoreTest, FileThatCouldNotBeLockedIsMergedIntoTheNextSave) {
  const std::string earlier = serialize(std::vector<prefs::LearnedWord>{word("gksrmf", 1, 1.0, 0.0)});
  write(path_, earlier);
  const fs::path lock_path = path_.string() + ".lock";
  // A folder in the place of the lock file makes opening it for writing fail whatever the user's
  // rights, so this also works when the tests run as root.
  fs::create_directory(lock_path);  // the lock file cannot be opened for writing

  prefs::WordPreferences preferences;
  Store store = Store::open(path_, preferences);
  EXPECT_TRUE(store.error().starts_with("lock: ")) << store.error();
  EXPECT_TRUE(store.unread());

  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));
  // Without the lock nothing is written: the words in the file have not been read yet, and saving
  // now would lose them.
  EXPECT_TRUE(store.flush(preferences).error.starts_with("lock: "));
  EXPECT_EQ(contents(path_), earlier);

  fs::remove(lock_path);
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::written);
  // No copy is set aside, because this file turns out to be readable once the lock can be had. Its
  // word is merged into both the file and the live preferences.
  EXPECT_TRUE(store.kept().empty());
  EXPECT_EQ(raws(path_), (std::vector<std::string>{"dkssud", "gksrmf"}));
  EXPECT_EQ(preferences.count(), 2u);
}

// Two processes' stores over one file, each saving what it learned since its own read.
TEST_F(StoreTest, ASaveMergesWhatAnotherProcessSavedMeanwhile) {
  write(path_,
        serialize(std::vector<prefs::LearnedWord>{word("aaa", 1, 1.0, 0.0), word("bbb", 2, 0.0, 1.0),
                                                  word("ccc", 3, 1.0, 0.0), word("ddd", 4, 0.0, 1.0)}));
  prefs::WordPreferences first;
  prefs::WordPreferences second;
  // Both stores read the same four words before either changes anything, so each later save can
  // tell its own changes from the other's. Neither open may keep the lock, or the second one would
  // wait forever.
  Store one = Store::open(path_, first);
  Store two = Store::open(path_, second);

  // The other process adds eee, turns bbb English-leaning further and forgets ccc.
  ASSERT_TRUE(second.remember_global("eee", "eee", true));
  ASSERT_TRUE(second.remember_global("bbb", "bbb", false));
  ASSERT_EQ(second.forget("ccc", "ccc"), 1u);
  ASSERT_EQ(two.flush(second).status, Saved::Status::written);

  // This one adds fff, chooses Korean for bbb and ddd and forgets aaa: its own changes win.
  ASSERT_TRUE(first.remember_global("fff", "fff", true));
  ASSERT_TRUE(first.remember_global("bbb", "bbb", true));
  ASSERT_TRUE(first.remember_global("ddd", "ddd", true));
  ASSERT_EQ(first.forget("aaa", "aaa"), 1u);
  // This save finds the other's result in the file. ccc stays forgotten and eee is taken over
  // because this side touched neither; bbb becomes Korean and aaa goes because this side changed
  // them itself.
  ASSERT_EQ(one.flush(first).status, Saved::Status::written);

  // Reduces the entries to word and language in a map, so stamps, weights and order do not matter
  // to the comparison.
  auto korean_of = [&](const std::vector<prefs::LearnedWord>& words) {
    std::map<std::string, bool> korean;
    for (const prefs::LearnedWord& entry : words)
      korean[entry.raw] = entry.korean;
    return korean;
  };
  const std::map<std::string, bool> merged = {{"bbb", true}, {"ddd", true}, {"eee", true}, {"fff", true}};
  auto file = read(path_);
  ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(file)));
  EXPECT_EQ(korean_of(std::get<std::vector<prefs::LearnedWord>>(file)), merged);
  EXPECT_EQ(korean_of(first.export_().words), merged);  // the merge is live here too
  // Taking in the other side's words must not leave the store dirty, or a following flush would
  // write again with nothing new learned.
  EXPECT_FALSE(one.is_dirty(first));

  // The other process saves again: nothing of either side is lost or comes back.
  ASSERT_TRUE(second.remember_global("ggg", "ggg", false));
  // The second side still holds aaa and an English bbb in memory, but it has not changed them
  // since its own save, so the file's newer state wins over both.
  ASSERT_EQ(two.flush(second).status, Saved::Status::written);
  std::map<std::string, bool> all = merged;
  all["ggg"] = false;
  EXPECT_EQ(korean_of(second.export_().words), all);
  EXPECT_EQ(raws(path_), (std::vector<std::string>{"bbb", "ddd", "eee", "fff", "ggg"}));
}

TEST_F(StoreTest, FilesAreCreatedPrivate) {
  // A fixed umask keeps the result independent of the caller's: under 077 a file created with wide
  // permissions would also end up as 0600 and the check would prove nothing.
  mode_t previous = ::umask(022);
  prefs::WordPreferences preferences;
  write(path_, "{\"Format\":2}");
  fs::permissions(path_, fs::perms(0644));
  Store store = Store::open(path_, preferences);
  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::written);
  ::umask(previous);

  // The 0644 set on the earlier file is not carried over to the one that replaces it.
  EXPECT_EQ(mode(path_), fs::perms(0600));
  EXPECT_EQ(mode(path_.string() + ".lock"), fs::perms(0600));
}

TEST_F(StoreTest, SaveWithoutChangeTouchesNothing) {
  prefs::WordPreferences preferences;
  Store store = Store::open(path_, preferences);
  // Opening may leave a lock file behind. With it removed, one found after the flush could only
  // come from the flush.
  fs::remove(path_.string() + ".lock");
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::unchanged);
  EXPECT_FALSE(fs::exists(path_.string() + ".lock"));
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_FALSE(store.is_dirty(preferences));
}

TEST_F(StoreTest, FailedRenameKeepsOldFileAndRetries) {
  prefs::WordPreferences preferences;
  write(path_, "{\"Format\":2}");
  Store store = Store::open(path_, preferences);
  const std::uint32_t before = store.written();

  // The obstacle is put in place after open, so the failure belongs to the save and not to the
  // first read.
  fs::remove(path_);
  fs::create_directories(path_ / "inside");  // renaming a file over a folder fails
  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));
  Saved failed = store.flush(preferences);
  EXPECT_EQ(failed.status, Saved::Status::failed);
  EXPECT_TRUE(failed.error.starts_with("write: ")) << failed.error;
  EXPECT_EQ(store.error(), failed.error);
  // The written version moves only after a successful save. That keeps the store dirty, and the
  // flush further down retries without any new change.
  EXPECT_EQ(store.written(), before);
  EXPECT_TRUE(store.is_dirty(preferences));
  EXPECT_TRUE(fs::exists(path_ / "inside"));
  // A failed save also takes its temporary file away.
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));

  fs::remove_all(path_);
  EXPECT_EQ(store.flush(preferences).status, Saved::Status::written);
  EXPECT_EQ(store.error(), "");
  EXPECT_EQ(store.written(), preferences.version());
}

bool try_flock(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A lock file that cannot be opened counts as not locked, so a true result also shows that the
  // file exists.
  if (fd < 0)
    return false;
  // Opening the file anew gives a lock owner of its own, so this conflicts even with a lock held
  // by the same process. LOCK_NB answers at once instead of waiting, and closing the descriptor
  // gives the lock back.
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

TEST_F(StoreTest, LockIsExclusiveUntilReleased) {
  const fs::path lock_path = path_.string() + ".lock";
  {
    // The lock lives as long as this variable: leaving the inner block releases it, while the lock
    // file stays on disk for the check below.
    auto held = lock(path_);
    ASSERT_TRUE(std::holds_alternative<Lock>(held));
    EXPECT_FALSE(try_flock(lock_path));
  }
  EXPECT_TRUE(try_flock(lock_path));
}

TEST_F(StoreTest, SaveWaitsForAnotherProcessHoldingTheLock) {
  prefs::WordPreferences preferences;
  Store store = Store::open(path_, preferences);
  ASSERT_TRUE(preferences.remember_global("dkssud", "dkssud", true));

  // One pipe for each direction: the child reports on ready that it holds the lock, and the parent
  // tells it on release to let go.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The fork comes before the saver thread starts, and the child takes the lock only afterwards,
  // so its descriptor is not shared with the parent and the child's exit is enough to release it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child ends through _exit, which skips destructors and the fixture's cleanup; the system
    // closes its descriptors and so drops the lock.
    auto held = lock(path_);
    char byte = 1;
    if (!std::holds_alternative<Lock>(held) || ::write(ready[1], &byte, 1) != 1 ||
        ::read(release[0], &byte, 1) != 1)
      ::_exit(1);
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child has the lock, so the saver cannot get there first.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  // flush blocks while the child holds the lock, so it needs a thread of its own. The captured
  // references stay valid because the thread is joined before the test ends.
  std::thread saver([&] { EXPECT_EQ(store.flush(preferences).status, Saved::Status::written); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(path_));  // still waiting for the lock
  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  saver.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(path_));
  for (int fd : {ready[0], ready[1], release[0], release[1]})
    ::close(fd);
}

// Each writer saves its own 1024 entries, all starting with its letter, again and again.
int save_repeatedly(const fs::path& path, char lead, int saves) {
  prefs::WordPreferences preferences;
  Store store = Store::open(path, preferences);
  const auto words = many_words(lead, 1024);
  for (int n = 0; n < saves; ++n) {
    // Restoring changes the version even though the words are the same, so each round really
    // writes; an unchanged result would count as a failure.
    preferences.restore(words);
    if (store.flush(preferences).status != Saved::Status::written)
      return 1;
  }
  return 0;
}

TEST_F(StoreTest, TwoProcessesSavingNeverTearTheFile) {
  std::vector<pid_t> writers;
  for (char lead : {'a', 'b'}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would run the rest of the test and the
    // cleanup, which deletes the folder the other processes are using.
    if (child == 0)
      ::_exit(save_repeatedly(path_, lead, 25));
    writers.push_back(child);
  }

  // Whatever moment it is read at, the file is one writer's whole content.
  auto check = [&] {
    // Reads without taking the lock, so it can fall at any point of a save. This holds only as
    // long as a finished file replaces the old one in a single step. No file at all is fine until
    // the first save is done.
    auto result = read(path_);
    if (std::holds_alternative<NoFile>(result))
      return;
    ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(result)))
        << std::get<std::string>(result);
    const auto& words = std::get<std::vector<prefs::LearnedWord>>(result);
    // The full count rules out a partly written file, and the shared first letter rules out a mix
    // of both writers' words.
    ASSERT_EQ(words.size(), 1024u);
    for (const auto& entry : words)
      ASSERT_EQ(entry.raw[0], words[0].raw[0]);
  };
  // Starts at 2 only to enter the loop; each pass then counts the writers still running. Checking
  // between the polls keeps reads overlapping with saves.
  for (int running = 2; running > 0;) {
    check();
    running = 0;
    for (pid_t& writer : writers) {
      if (writer == 0)
        continue;
      int status = 0;
      // With WNOHANG waitpid returns 0 while the child still runs. A collected writer is set to 0,
      // because its process id may not be waited for again.
      if (::waitpid(writer, &status, WNOHANG) == writer) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        writer = 0;
      } else {
        ++running;
      }
    }
  }
  // The last save may land after the loop's final read, so the end state is checked once more.
  check();
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));
}

}  // namespace
}  // namespace gareum::store
