// Files: atomic replacement, bounded reads, folders, locks and folder watches, in temporary folders.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/files.h"
#include "platform/main_queue_fake.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

namespace fs = std::filesystem;
using test::mode_of;
using test::read_file;
using test::TempFolder;
using test::write_file;
using ::testing::Contains;
using ::testing::ElementsAre;

// Lists the direct entries only, hidden ones included, so a leftover temporary file shows up.
// Directory iteration has no defined order; sorting lets callers compare the whole list with
// ElementsAre.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The mask can only be read by setting it, so it is set to 0 and put straight back. It belongs to
// the whole process: call this while no other thread is creating files.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(Files, ReplaceWritesTheWholeFileWithItsModeAndLeavesNothingBeside) {
  TempFolder folder;
  fs::path target = folder / "dictionary-usage.json";
  // Under 077 an ordinary create with 0640 would end up as 0600, so finding 0640 below shows that
  // the umask did not take part.
  mode_t saved = ::umask(077);
  ASSERT_FALSE(replaceFile(target, "first", 0640));
  ::umask(saved);
  EXPECT_EQ(read_file(target), "first");
  EXPECT_EQ(mode_of(target), 0640u);  // exactly the given mode, whatever the umask

  // The target exists now, with mode 0640 and five bytes. The second call has to replace both
  // content and mode, not keep the old mode.
  ASSERT_FALSE(replaceFile(target, std::string(100'000, 'x'), 0600));
  EXPECT_EQ(read_file(target), std::string(100'000, 'x'));
  EXPECT_EQ(mode_of(target), 0600u);

  // Without a mode the file is private, also under a umask that would leave it readable to others.
  fs::path plain = folder / "keep.txt";
  saved = ::umask(022);
  // Empty content is a valid replacement: the file must exist afterwards with no bytes in it.
  ASSERT_FALSE(replaceFile(plain, ""));
  ::umask(saved);
  EXPECT_EQ(read_file(plain), "");
  EXPECT_EQ(mode_of(plain), 0600u);
  // The full list is compared, so a temporary file left by any of the three replacements would
  // fail here.
  EXPECT_THAT(namesIn(folder.path()), ElementsAre("dictionary-usage.json", "keep.txt"));
}

TEST(Files, ReplaceTakesTheLinksPlaceWithoutWritingThroughIt) {
  TempFolder folder;
  write_file(folder / "elsewhere.txt", "outside");
  fs::create_symlink(folder / "elsewhere.txt", folder / "dictionary.txt");
  // The name must end up as a new regular file. Writing through the link would turn elsewhere.txt
  // into "new" and leave the link standing, which the three checks below rule out.
  ASSERT_FALSE(replaceFile(folder / "dictionary.txt", "new", 0600));
  EXPECT_FALSE(fs::is_symlink(folder / "dictionary.txt"));
  EXPECT_EQ(read_file(folder / "dictionary.txt"), "new");
  EXPECT_EQ(read_file(folder / "elsewhere.txt"), "outside");
}

TEST(Files, FailedReplaceNamesTheStepAndLeavesNoTemporaryFile) {
  TempFolder folder;
  // The parent folder does not exist and is not created for the caller, so the very first step
  // fails. The error carries the step's name and the errno value, and description() joins the two.
  std::optional<FileError> missing = replaceFile(folder / "absent" / "file.txt", "x");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->number, ENOENT);
  EXPECT_EQ(missing->description(), "create temporary file: No such file or directory");

  fs::create_directory(folder / "occupied");
  write_file(folder / "occupied" / "inside", "kept");
  // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
  // file already exists. That makes it the case where cleaning up matters: the list below may hold
  // only "occupied".
  std::optional<FileError> folderInTheWay = replaceFile(folder / "occupied", "x");
  ASSERT_TRUE(folderInTheWay);
  EXPECT_EQ(folderInTheWay->step, "rename temporary file");
  EXPECT_THAT(namesIn(folder.path()), ElementsAre("occupied"));
  EXPECT_EQ(read_file(folder / "occupied" / "inside"), "kept");
}

TEST(Files, ReplaceThroughAGivenTemporaryNamesItsSteps) {
  TempFolder folder;
  ASSERT_FALSE(replaceFileThrough(folder / "adaptive-config.json", folder / ".adaptive-1", "{}", 0600));
  EXPECT_EQ(read_file(folder / "adaptive-config.json"), "{}");
  EXPECT_EQ(mode_of(folder / "adaptive-config.json"), 0600u);

  // The temporary name is the caller's choice here, so it can already be in use. Creation must
  // then fail instead of reusing the existing file.
  write_file(folder / ".adaptive-2", "taken");
  std::optional<FileError> taken =
      replaceFileThrough(folder / "adaptive-config.json", folder / ".adaptive-2", "x", 0600);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->step.starts_with("create"));
  fs::create_directory(folder / "occupied");
  std::optional<FileError> occupied =
      replaceFileThrough(folder / "occupied", folder / ".adaptive-3", "x", 0600);
  ASSERT_TRUE(occupied);
  EXPECT_TRUE(occupied->step.starts_with("rename"));
  // Of the three temporary names, .adaptive-1 became the target, .adaptive-3 was removed after its
  // failed rename, and .adaptive-2 stays because it was there before the call.
  EXPECT_THAT(namesIn(folder.path()), ElementsAre(".adaptive-2", "adaptive-config.json", "occupied"));
}

TEST(Files, AppendFileAddsToRegularFilesOnlyAndNeverThroughALink) {
  TempFolder folder;
  // The file starts as 0740, so the 0600 found after opening shows that the mode is applied to an
  // existing file as well as to a new one.
  write_file(folder / "day.jsonl", "one\n", fs::perms::owner_all | fs::perms::group_read);
  AppendFile file = AppendFile::open(folder / "day.jsonl", 0600);
  ASSERT_FALSE(file.error());
  EXPECT_EQ(mode_of(folder / "day.jsonl"), 0600u);
  // The size counts what was in the file before opening: 4 bytes for "one\n", then 8 once "two\n"
  // is added.
  EXPECT_EQ(file.size(), 4u);
  EXPECT_FALSE(file.append("two\n"));
  EXPECT_EQ(file.size(), 8u);
  EXPECT_FALSE(file.close());
  EXPECT_EQ(read_file(folder / "day.jsonl"), "one\ntwo\n");
  // append returns an error or nothing, so true means refused: after close() the object takes no
  // more data, and the text read above stays as it was.
  EXPECT_TRUE(file.append("late"));

  AppendFile fresh = AppendFile::open(folder / "new.jsonl", 0600);
  ASSERT_FALSE(fresh.error());
  EXPECT_EQ(mode_of(folder / "new.jsonl"), 0600u);

  // The link points at a file that does not exist. An open that followed it could create
  // elsewhere.jsonl, so its absence is checked along with the error.
  fs::create_symlink(folder / "elsewhere.jsonl", folder / "link.jsonl");
  std::optional<FileError> link = AppendFile::open(folder / "link.jsonl", 0600).error();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->number, ELOOP);
  EXPECT_FALSE(fs::exists(folder / "elsewhere.jsonl"));
  // Opening a FIFO for writing normally waits for a reader. There is none here, so a blocking open
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((folder / "fifo.jsonl").c_str(), 0600), 0);
  std::optional<FileError> fifo = AppendFile::open(folder / "fifo.jsonl", 0600).error();
  ASSERT_TRUE(fifo);
  // ENXIO is what a non-blocking, write-only open of a FIFO without a reader gives. Either number
  // counts as a refusal.
  EXPECT_TRUE(fifo->number == EINVAL || fifo->number == ENXIO) << fifo->number;
}

TEST(Files, ReadTakesOnlyRegularFilesUpToTheLimitWithoutFollowingLinks) {
  TempFolder folder;
  write_file(folder / "exact", "12345");
  write_file(folder / "over", "123456");
  fs::create_symlink(folder / "exact", folder / "link");
  fs::create_directory(folder / "folder");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    ReadStatus status;
    std::string bytes;
  };
  const Case cases[] = {
      {"exact", ReadStatus::ok, "12345"},     {"over", ReadStatus::tooLarge, ""},
      {"absent", ReadStatus::missing, ""},    {"link", ReadStatus::symbolicLink, ""},
      {"folder", ReadStatus::notRegular, ""}, {"fifo", ReadStatus::notRegular, ""},  // never blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a limit of 5, "12345" just fits and comes back whole. "123456" is one byte over and
    // gives tooLarge with no bytes at all, not the first five.
    FileContents contents = readFile(folder / c.name, 5);
    EXPECT_EQ(contents.status, c.status);
    EXPECT_EQ(contents.bytes, c.bytes);
  }
  // A limit of 0 is a real limit, not a way to say unlimited: five bytes are too many, while the
  // empty file below still reads as ok.
  EXPECT_EQ(readFile(folder / "exact", 0).status, ReadStatus::tooLarge);
  write_file(folder / "empty", "");
  EXPECT_EQ(readFile(folder / "empty", 0).status, ReadStatus::ok);
}

TEST(Files, ModificationTimeFollowsChangesAndIsAbsentForNothing) {
  TempFolder folder;
  EXPECT_FALSE(modificationTime(folder / "dictionary.txt"));
  write_file(folder / "dictionary.txt", "a");
  // The old time is moved back an hour so that the comparison at the end holds even where the file
  // system keeps coarse timestamps and both writes fall into the same tick.
  fs::last_write_time(folder / "dictionary.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::optional<double> before = modificationTime(folder / "dictionary.txt");
  ASSERT_TRUE(before);
  ASSERT_FALSE(replaceFile(folder / "dictionary.txt", "b"));
  std::optional<double> after = modificationTime(folder / "dictionary.txt");
  ASSERT_TRUE(after);
  EXPECT_GT(*after, *before);
}

TEST(Files, MakeFolderGivesTheModeAndRefusesWhatIsNotARealFolder) {
  TempFolder folder;
  // Neither level exists yet, so both have to be created by the one call. The mode is checked only
  // for the last one.
  fs::path learning = folder / "Gareum" / "SessionLearning";
  ASSERT_FALSE(makeFolder(learning, 0700));
  EXPECT_EQ(mode_of(learning), 0700u);
  EXPECT_TRUE(fs::is_directory(folder / "Gareum"));
  ASSERT_FALSE(makeFolder(learning, 0755));  // an existing folder is left as it is
  EXPECT_EQ(mode_of(learning), 0700u);

  // The link leads to a real folder, yet it is refused with ENOTDIR: what counts is the entry
  // itself, not what it points to.
  fs::create_directory_symlink(learning, folder / "link");
  std::optional<FileError> link = makeFolder(folder / "link", 0700);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->number, ENOTDIR);
  write_file(folder / "file", "");
  // True means an error came back. A plain file is refused both as the folder itself and as a
  // parent of it.
  EXPECT_TRUE(makeFolder(folder / "file", 0700));
  EXPECT_TRUE(makeFolder(folder / "file" / "below", 0700));
}

TEST(Files, LocksExcludeOtherHoldersUntilReleased) {
  TempFolder folder;
  fs::path path = folder / ".dictionary.lock";
  using Kind = FileLock::Kind;
  using Wait = FileLock::Wait;
  FileLock held = FileLock::acquire(path, Kind::exclusive, Wait::fail);
  ASSERT_TRUE(held.locked());
  // Unlike replaceFile, the lock file's mode is subject to the umask. With 022 it stays 0600; with
  // 0277 it would be 0400.
  EXPECT_EQ(mode_of(path), 0600u & ~currentUmask());
  // Both attempts come from this same process and thread, so the exclusion has to work between
  // FileLock objects and not just between processes.
  EXPECT_EQ(FileLock::acquire(path, Kind::exclusive, Wait::fail).outcome(), FileLock::Outcome::busy);
  EXPECT_EQ(FileLock::acquire(path, Kind::shared, Wait::fail).outcome(), FileLock::Outcome::busy);
  held.release();
  EXPECT_FALSE(held.locked());

  FileLock reader = FileLock::acquire(path, Kind::shared, Wait::fail);
  FileLock second = FileLock::acquire(path, Kind::shared, Wait::fail);
  EXPECT_TRUE(reader.locked());
  EXPECT_TRUE(second.locked());
  EXPECT_EQ(FileLock::acquire(path, Kind::exclusive, Wait::fail).outcome(), FileLock::Outcome::busy);

  // A blocking writer gets the lock once both readers let go.
  std::future<bool> writer = std::async(
      std::launch::async, [&] { return FileLock::acquire(path, Kind::exclusive, Wait::block).locked(); });
  // The writer may start before or after this release. Either order is fine, since it gets the
  // lock only when no reader is left.
  reader.release();
  {
    // Moving hands the lock over, and the end of this block releases it through the destructor. If
    // `second` still held it, the blocking writer would never finish and get() below would hang.
    FileLock moved = std::move(second);
    EXPECT_TRUE(moved.locked());
  }
  EXPECT_TRUE(writer.get());

  fs::create_symlink(path, folder / "link.lock");
  // The lock file behind the link is free by now, so the outcome is failed, with an error to read,
  // and not busy.
  FileLock throughLink = FileLock::acquire(folder / "link.lock", Kind::exclusive, Wait::fail);
  EXPECT_EQ(throughLink.outcome(), FileLock::Outcome::failed);
  ASSERT_TRUE(throughLink.error());
  EXPECT_EQ(throughLink.error()->number, ELOOP);
}

TEST(Files, FolderWatchReportsChangedNamesOnTheMainQueue) {
  FakeMainQueue queue;
  TempFolder folder;
  std::vector<std::vector<std::string>> calls;
  // The callback refers to `calls`, which is declared before the watch and so outlives it.
  std::unique_ptr<FolderWatch> watch = FolderWatch::start(
      folder.path(), [&](const std::vector<std::string>& names) { calls.push_back(names); });
  ASSERT_TRUE(watch);
  // Starting a watch on a folder must not itself cause a report, even once the queue has drained.
  queue.runUntilIdle();
  EXPECT_TRUE(calls.empty());

  ASSERT_FALSE(replaceFile(folder / "personal-expressions.json", "{}"));
  EXPECT_TRUE(calls.empty());  // reported on the main queue, not during the write
  queue.runUntilIdle();
  ASSERT_EQ(calls.size(), 1u);
  // Contains rather than ElementsAre, because the temporary file used by the replacement may be
  // reported too. The target's own name must appear once, however many file events the replacement
  // raised.
  EXPECT_THAT(calls[0], Contains("personal-expressions.json"));
  EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), "personal-expressions.json"), 1);

  fs::create_directory(folder / "sub");
  // The queue is drained here so that creating "sub" has its own report. Anything caused by the
  // write below it would then show up as a third call.
  queue.runUntilIdle();
  write_file(folder / "sub" / "deeper", "x");  // below a subfolder: not watched
  queue.runUntilIdle();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[1], ElementsAre("sub"));

  // Destroying the watch ends the reports, so the file written next must leave the count at 2 even
  // after the queue runs.
  watch.reset();
  write_file(folder / "after", "x");
  queue.runUntilIdle();
  EXPECT_EQ(calls.size(), 2u);

  std::optional<FileError> error;
  // A failed start returns null and puts the reason into the optional third argument.
  EXPECT_FALSE(FolderWatch::start(
      folder / "absent", [](const auto&) {}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, ENOENT);
}

}  // namespace
}  // namespace gareum::platform
