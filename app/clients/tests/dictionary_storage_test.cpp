// Dictionary storage: usage counts on disk, the shared dictionary lock across processes, and the
// text operations on "dictionary.txt".
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "clients/dictionary_storage.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using Failure = DictionaryStorage::Failure;

// The tests build their blocks from these exact marker lines. The plain and the adaptive pair are
// separate kinds of block, and a begin line without its end line leaves a block open to the end of
// the text.
constexpr std::string_view kBegin = "# BEGIN GAREUM LEARNING v1";
constexpr std::string_view kEnd = "# END GAREUM LEARNING v1";
constexpr std::string_view kAdaptiveBegin = "# BEGIN GAREUM ADAPTIVE LEARNING v1";
constexpr std::string_view kAdaptiveEnd = "# END GAREUM ADAPTIVE LEARNING v1";

// Every piece gets its own line feed, the last one included, so the results can be joined with +
// and still keep each marker on a line of its own.
std::string lines(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces)
    text += std::string(piece) + "\n";
  return text;
}

TEST(DictionaryStorage, UsageCountsRecordSaturateAndRoundTrip) {
  TempFolder folder("gareum-dictionary");
  // The stored count is already the largest 64-bit value, 18446744073709551615, so adding one
  // would wrap it to 0. The expected result keeps the count there while the date still moves to
  // the new use.
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  write_file(folder / "dictionary-usage.json", R"({"keep:top":{"count":18446744073709551615,"last":1.5}})");
  DictionaryStorage storage(folder.path());
  EXPECT_FALSE(storage.dirty());
  storage.record("keep:top", platform::Date{1'800'000'000});
  storage.record("keep:iPhone", platform::Date{1'700'000'000});
  // The second use raises the count to 2 and replaces the date. In the file 1'700'000'100.25
  // becomes 721692900.25, because 978'307'200 seconds lie between 1970 and 2001; a quarter is
  // exact in binary, so the comparison after loading can be exact too.
  storage.record("keep:iPhone", platform::Date{1'700'000'100.25});
  EXPECT_TRUE(storage.dirty());
  EXPECT_EQ(storage.usage().at("keep:top"), (DictionaryStorage::Use{most, {1'800'000'000}}));
  EXPECT_EQ(storage.usage().at("keep:iPhone"), (DictionaryStorage::Use{2, {1'700'000'100.25}}));

  ASSERT_EQ(storage.saveUsage(), std::nullopt);
  EXPECT_FALSE(storage.dirty());
  // Dates are written as seconds since 2001.
  EXPECT_NE(read_file(folder / "dictionary-usage.json").find("721692900.25"), std::string::npos);
  DictionaryStorage again(folder.path());
  EXPECT_EQ(again.usage(), storage.usage());

  // Uses recorded since the last save are dropped by a reload.
  again.record("convert:안녕", platform::Date{1});
  // After the reload the counts in memory equal the file again, so there is nothing left to save
  // and the dirty flag has to go back to false.
  again.reloadUsage();
  EXPECT_FALSE(again.dirty());
  EXPECT_EQ(again.usage(), storage.usage());
}

TEST(DictionaryStorage, UnsavedCountsWriteNothing) {
  TempFolder folder("gareum-dictionary");
  // Nothing has been recorded, so the save must succeed without touching the disk; even the
  // storage folder stays uncreated.
  DictionaryStorage storage(folder / "missing");
  EXPECT_EQ(storage.saveUsage(), std::nullopt);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(DictionaryStorage, AMalformedUsageFileReadsAsNoCounts) {
  // In order: a root that is no object, a negative count, a fractional count, a missing date, a
  // date that is text, a good entry beside a bad one, and cut-off JSON. The sixth shows that one
  // bad entry discards the whole file, the valid "keep:a" included.
  for (std::string_view text : {
           "[]",
           R"({"keep:a":{"count":-1,"last":0}})",
           R"({"keep:a":{"count":1.5,"last":0}})",
           R"({"keep:a":{"count":1}})",
           R"({"keep:a":{"count":1,"last":"today"}})",
           R"({"keep:a":{"count":1,"last":0},"keep:b":7})",
           "{",
       }) {
    TempFolder folder("gareum-dictionary");
    write_file(folder / "dictionary-usage.json", text);
    EXPECT_TRUE(DictionaryStorage(folder.path()).usage().empty()) << text;
  }
}

// A second process that holds ".dictionary.lock" until its pipe closes.
class LockHolder {
 public:
  // Returns only after the child has reported on the lock, so a test can rely on locked() straight
  // away. The child makes plain system calls and leaves through _exit, which keeps the test
  // program's exit handlers from running a second time.
  explicit LockHolder(const fs::path& lock) {
    // One pipe carries the child's single answer byte. The other never carries data: its closing
    // is the signal to let go.
    int ready[2];
    int hold[2];
    EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);  // else the read below never sees the end
      // The file is opened after the fork, so the open file description that owns the flock
      // belongs to the child alone and the lock ends when the child exits.
      int file = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      // The child cannot report a failure to the parent's test run, so it sends 'n' and leaves the
      // judgement to locked().
      char byte = (file >= 0 && ::flock(file, LOCK_EX) == 0) ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(hold[0], &byte, 1);  // returns when the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    // The wait is bounded at 60 seconds so that a stuck child fails the test instead of hanging
    // it. On a timeout, or when the child dies before writing, the byte keeps its 'n'.
    pollfd entry{ready[0], POLLIN, 0};
    char byte = 'n';
    if (::poll(&entry, 1, 60'000) == 1)
      (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    locked_ = byte == 'y';
  }
  // Closing comes first because the child exits only when its read sees the end of the pipe;
  // waiting first would never finish. Once waitpid returns the child is gone and the lock is free
  // for the code after the scope.
  ~LockHolder() {
    ::close(hold_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool locked_ = false;
};

TEST(DictionaryStorage, TheLockHeldByAnotherProcessIsBusyAtOnce) {
  TempFolder folder("gareum-dictionary");
  const fs::path data = folder / "Gareum";
  fs::create_directories(data);
  {
    LockHolder holder(data / ".dictionary.lock");
    ASSERT_TRUE(holder.locked());
    bool ran = false;
    // The holder outlives this call, so an attempt that waited for the lock would never return.
    // The flag tells whether the body ran despite the error.
    auto error =
        DictionaryStorage::withDictionaryLock(data, [&]() -> std::optional<DictionaryStorage::Error> {
          ran = true;
          return std::nullopt;
        });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Failure::dictionaryBusy));
    EXPECT_EQ(error->description(), "다른 작업이 사전을 갱신하고 있습니다. 잠시 후 다시 시도하세요.");
    EXPECT_FALSE(ran);
  }
  // Once the other process is gone the body runs, and its own error comes back.
  auto error = DictionaryStorage::withDictionaryLock(data, [&]() -> std::optional<DictionaryStorage::Error> {
    return DictionaryStorage::Error("body failed");
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "body failed");
  // A lock file it creates itself is private, in a folder it creates.
  EXPECT_EQ(DictionaryStorage::withDictionaryLock(folder / "new" / "folder",
                                                  [] { return std::optional<DictionaryStorage::Error>(); }),
            std::nullopt);
  // The mask 0077 keeps the permission bits of group and others; zero means that the owner alone
  // has access, as with mode 0600.
  EXPECT_EQ(gareum::test::mode_of(folder / "new" / "folder" / ".dictionary.lock") & 0077, 0u);
}

TEST(DictionaryStorage, ALockPathThatIsNoRegularFileIsUnavailable) {
  TempFolder folder("gareum-dictionary");
  // Two obstacles at the lock's path: a directory, and a symbolic link to an ordinary file. The
  // link is refused although its target could be opened, so it must not be followed.
  fs::create_directories(folder / "directory" / ".dictionary.lock");
  write_file(folder / "target", "");
  fs::create_directories(folder / "link");
  fs::create_symlink(folder / "target", folder / "link" / ".dictionary.lock");
  for (std::string_view name : {"directory", "link"}) {
    bool ran = false;
    auto error = DictionaryStorage::withDictionaryLock(folder / name,
                                                       [&]() -> std::optional<DictionaryStorage::Error> {
                                                         ran = true;
                                                         return std::nullopt;
                                                       });
    ASSERT_TRUE(error) << name;
    EXPECT_TRUE(error->is(Failure::dictionaryUnavailable)) << name;
    EXPECT_EQ(error->description(), "사전 쓰기 잠금을 열지 못했습니다. 파일은 바뀌지 않았습니다.");
    EXPECT_FALSE(ran);
  }
}

TEST(DictionaryStorage, RegisteringAddsOneLineAmongTheUsersLines) {
  // The new line goes after the user's lines that precede the first block, and a missing final
  // line feed is added before it. When the word is already there the text comes back unchanged,
  // without even gaining a final line feed.
  const std::string block = lines({kBegin, "keep\tword", kEnd});
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", "keep\tword\n"},
      {"a", "a\nkeep\tword\n"},
      {"a\n", "a\nkeep\tword\n"},
      {"a\n\n", "a\n\nkeep\tword\n"},
      // Before the first block, even at the top; a copy inside a block does not count.
      {block, "keep\tword\n" + block},
      {"mine\n" + block + "tail\n", "mine\nkeep\tword\n" + block + "tail\n"},
      {lines({std::string(kAdaptiveBegin), "x", std::string(kAdaptiveEnd)}),
       "keep\tword\n" + lines({std::string(kAdaptiveBegin), "x", std::string(kAdaptiveEnd)})},
      // Already registered among the user's lines, spaces around it included.
      {"a\n \tkeep\tword\u3000\nb", "a\n \tkeep\tword\u3000\nb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DictionaryStorage::registering("keep", "word", c.text), c.expected) << c.text;
  EXPECT_EQ(DictionaryStorage::registering("convert", "안녕", "x\n"), "x\nconvert\t안녕\n");
}

TEST(DictionaryStorage, RegisteringRefusesKindsAndWords) {
  // Each round adds two code points, three bytes, that read as one character. The result has 128
  // code points and 192 bytes yet is accepted, so the limit of 64 counts characters as a reader
  // sees them.
  std::string combining;
  for (int i = 0; i < 64; ++i)
    combining += "e\u0301";  // one character each
  EXPECT_TRUE(DictionaryStorage::registering("keep", std::string(64, 'a'), ""));
  EXPECT_TRUE(DictionaryStorage::registering("keep", combining, ""));
  // One letter over the limit, then words with a space, a tab, a '#', nothing at all, a line
  // separator, a no-break space and a carriage return. A tab or line break in particular would
  // break up the single "kind, tab, word" line.
  for (std::string word :
       {std::string(65, 'a'), std::string("a b"), std::string("a\tb"), std::string("a#"), std::string(""),
        std::string("a\u2028b"), std::string("a\u00a0b"), std::string("a\rb")})
    EXPECT_EQ(DictionaryStorage::registering("keep", word, ""), std::nullopt) << word;
  // The same word is accepted with "keep" elsewhere, so it is the kind that is refused here.
  EXPECT_EQ(DictionaryStorage::registering("fix", "word", ""), std::nullopt);
  EXPECT_EQ(DictionaryStorage::registering("nofix", "word", ""), std::nullopt);
}

TEST(DictionaryStorage, ManualLinesLeaveOutEveryBlock) {
  // The marker's name does not matter, as "X" shows. Blank lines and ordinary "#" lines outside a
  // block still count as the user's own.
  EXPECT_EQ(DictionaryStorage::manualLines("a\n# BEGIN GAREUM X\nb\n# END GAREUM X\n\n# note\nc"),
            (std::vector<std::string>{"a", "", "# note", "c"}));
  // The block has no end line, so it swallows everything after its begin line, "b" and "c"
  // included.
  EXPECT_EQ(DictionaryStorage::manualLines("a\n# BEGIN GAREUM LEARNING v1\nb\nc\n"),
            (std::vector<std::string>{"a"}));
}

TEST(DictionaryStorage, KeepingLiveBlocksTakesThemFromTheCurrentFile) {
  const std::string oldBlock = lines({kBegin, "old", kEnd});
  const std::string newBlock = lines({kBegin, "new", kEnd});
  const std::string adaptive = lines({kAdaptiveBegin, "seen", kAdaptiveEnd});
  struct Case {
    std::string restored;
    // None stands for no current file, which differs from a file without blocks; in both cases the
    // blocks of the restored text are dropped and not brought back.
    std::optional<std::string> live;
    std::string expected;
  } cases[] = {
      {"mine\n" + oldBlock, "x\n" + newBlock, "mine\n" + newBlock},
      {"mine\n" + oldBlock + adaptive, std::string("no blocks\n"), "mine\n"},
      {"mine\n" + oldBlock, std::nullopt, "mine\n"},
      // Both kinds, learning first; a restored text without a final line feed gets one.
      {"mine", adaptive + "x\n" + newBlock, "mine\n" + newBlock + adaptive},
      // A live block without its end line runs to the end of the live text.
      {"mine\n", std::string(kAdaptiveBegin) + "\nz", "mine\n" + std::string(kAdaptiveBegin) + "\nz\n"},
      {"", newBlock, newBlock},
  };
  for (const Case& c : cases) {
    // The view points into the case's own string, which outlives the call; no copy is made.
    std::optional<std::string_view> live;
    if (c.live)
      live = *c.live;
    EXPECT_EQ(DictionaryStorage::keepingLiveLearningBlock(c.restored, live), c.expected) << c.restored;
  }
}

}  // namespace
}  // namespace gareum::app
