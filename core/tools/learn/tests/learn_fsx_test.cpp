// The file primitives: private folders, atomic writes, bounded reads, removal, the run lock, digests.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fsx.h"
#include "learn_fixture.h"

namespace gareum_learn::fsx {
namespace {

namespace fs = std::filesystem;
using gareum::test::mode_of;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using testing::FakeMeter;

// This must match the name write_atomic gives its temporary file, process id included. The tests
// below plant files, folders and links there, and with another name they would no longer stand in
// the writer's way.
std::string temporary_name(std::string_view name) {
  return "." + std::string(name) + "." + std::to_string(::getpid()) + ".tmp";
}

TEST(Fsx, PrivateDirCreatesMissingFoldersAndRefusesLinksAndFiles) {
  TempFolder root;
  fs::create_directory(root / "real");
  fs::create_directory_symlink(root / "real", root / "link");
  write_file(root / "file", "x");
  EXPECT_EQ(private_dir(root / "link").code(), codes::state_unsafe);
  EXPECT_EQ(private_dir(root / "file").code(), codes::state_unsafe);
  // A parent that is a regular file is a failure to create the folder, reported with another code
  // than a link or file at the path itself.
  EXPECT_EQ(private_dir(root / "file/below").code(), codes::state_unavailable);

  ASSERT_TRUE(private_dir(root / "a/b/c").ok());
  // The missing parents get mode 0700 as well, not just the last folder.
  for (const char* made : {"a", "a/b", "a/b/c"})
    EXPECT_EQ(mode_of(root / made), 0700u) << made;
  EXPECT_TRUE(private_dir(root / "a/b/c").ok());
}

// Only folders it creates get the private mode; one that already exists is accepted as it is, even
// when others can read it.
TEST(Fsx, PrivateDirNeverChangesTheModeOfAnExistingFolder) {
  TempFolder root;
  fs::create_directory(root / "shared");
  fs::permissions(root / "shared", fs::perms(0755));
  EXPECT_TRUE(private_dir(root / "shared").ok());
  EXPECT_EQ(mode_of(root / "shared"), 0755u);
}

TEST(Fsx, WriteAtomicCreatesTheExactModeUnderAnyCreationMask) {
  TempFolder root;
  // With this mask a newly created file gets no permission bits at all, so the exact mode has to
  // be set explicitly. The mask belongs to the whole process and is put back before the first
  // ASSERT, which could leave the test early.
  mode_t previous = ::umask(0777);
  Status written = write_atomic(root / "f.json", "new", 0640);
  ::umask(previous);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(read_file(root / "f.json"), "new");
  EXPECT_EQ(mode_of(root / "f.json"), 0640u);

  // The mode comes from this call and is not inherited from the file being replaced, which had
  // 0640.
  ASSERT_TRUE(write_atomic(root / "f.json", "newer", 0600).ok());
  EXPECT_EQ(read_file(root / "f.json"), "newer");
  EXPECT_EQ(mode_of(root / "f.json"), 0600u);
}

TEST(Fsx, WriteAtomicReplacesAStaleTemporaryFileAndLeavesNone) {
  TempFolder root;
  write_file(root / temporary_name("f.json"), "stale from a crashed writer", fs::perms(0644));
  ASSERT_TRUE(write_atomic(root / "f.json", "content", 0600).ok());
  EXPECT_EQ(read_file(root / "f.json"), "content");
  EXPECT_FALSE(fs::exists(root / temporary_name("f.json")));
  // One entry means that f.json is alone in the folder, whatever name a leftover might have.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

TEST(Fsx, WriteAtomicRefusesBytesItsReaderWouldRefuse) {
  TempFolder root;
  write_file(root / "f.json", "old");
  // The size is checked against the same default bound that readers use, so a write can't replace
  // a readable file with one that is then refused. With a bound of 4, five bytes fail and four
  // pass.
  EXPECT_EQ(write_atomic(root / "f.json", std::string(kStateFileLimit + 1, ' '), 0600).code(),
            codes::state_too_large);
  EXPECT_EQ(write_atomic(root / "f.json", "12345", 0600, 4).code(), codes::state_too_large);
  EXPECT_EQ(read_file(root / "f.json"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
  ASSERT_TRUE(write_atomic(root / "f.json", "1234", 0600, 4).ok());
  EXPECT_EQ(read(root / "f.json", 4).value(), "1234");
}

TEST(Fsx, WriteAtomicRefusesLinksAndOtherKindsAndKeepsTheOldFileOnFailure) {
  TempFolder root;
  write_file(root / "target", "untouched");
  fs::create_symlink(root / "target", root / "link");
  // Following the link would overwrite its target, and renaming over it would silently drop the
  // link. Both must still be as they were.
  EXPECT_EQ(write_atomic(root / "link", "x", 0600).code(), codes::state_unsafe);
  EXPECT_TRUE(fs::is_symlink(root / "link"));
  EXPECT_EQ(read_file(root / "target"), "untouched");

  fs::create_directory(root / "folder");
  EXPECT_EQ(write_atomic(root / "folder", "x", 0600).code(), codes::state_unsafe);
  // Missing parent folders are not created here; private_dir has to run first.
  EXPECT_EQ(write_atomic(root / "missing/f", "x", 0600).code(), codes::state_unavailable);

  // Something that cannot be replaced at the temporary name: the write fails, the target stays.
  fs::create_directory(root / temporary_name("target"));
  EXPECT_EQ(write_atomic(root / "target", "x", 0600).code(), codes::state_unavailable);
  EXPECT_EQ(read_file(root / "target"), "untouched");
  // A link planted at the temporary name is replaced, never followed.
  fs::remove(root / temporary_name("target"));
  write_file(root / "elsewhere", "other");
  fs::create_symlink(root / "elsewhere", root / temporary_name("target"));
  EXPECT_TRUE(write_atomic(root / "target", "x", 0600).ok());
  EXPECT_EQ(read_file(root / "elsewhere"), "other");
  EXPECT_EQ(read_file(root / "target"), "x");
}

TEST(Fsx, ReadHonoursTheBoundAndRefusesWhatIsNoRegularFile) {
  TempFolder root;
  write_file(root / "ten", "0123456789");
  write_file(root / "eleven", "0123456789a");
  fs::create_symlink(root / "ten", root / "link");
  fs::create_directory(root / "folder");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that didn't
  // guard against this would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);

  auto exact = read(root / "ten", 10);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->value(), "0123456789");
  // The bound is inclusive: ten bytes pass and the eleventh makes the file corrupt, with no
  // shortened content returned.
  EXPECT_EQ(read(root / "eleven", 10).code(), codes::state_corrupt);
  EXPECT_EQ(read_file(root / "eleven"), "0123456789a");
  auto missing = read(root / "missing", 10);
  ASSERT_TRUE(missing.ok());
  // A missing file is a success without a value, which lets callers start from an empty state. A
  // path that runs through a regular file is an error instead, as the last check shows.
  EXPECT_EQ(*missing, std::nullopt);
  EXPECT_EQ(read(root / "link", 10).code(), codes::state_unsafe);
  EXPECT_EQ(read(root / "folder", 10).code(), codes::state_unsafe);
  EXPECT_EQ(read(root / "fifo", 10).code(), codes::state_unsafe);
  EXPECT_EQ(read(root / "ten/below", 10).code(), codes::state_unavailable);
}

TEST(Fsx, RemoveTakesAMissingFileAsRemoved) {
  TempFolder root;
  write_file(root / "f", "x");
  // The namespace is spelled out because a path argument also brings std::filesystem::remove into
  // the lookup, which would make the call ambiguous.
  EXPECT_TRUE(fsx::remove(root / "f").ok());
  EXPECT_FALSE(fs::exists(root / "f"));
  EXPECT_TRUE(fsx::remove(root / "f").ok());
  fs::create_directory(root / "folder");
  // Even an empty folder is refused, where std::filesystem::remove would delete it.
  EXPECT_EQ(fsx::remove(root / "folder").code(), codes::state_unavailable);
}

// Another holder of the run lock, as another process would be.
gareum::UniqueFd hold(const fs::path& folder) {
  // flock belongs to the open file description, so a second open conflicts even within one process
  // and no fork is needed. The lock lasts as long as the returned handle.
  gareum::UniqueFd other(::open((folder / "run.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  EXPECT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  return other;
}

TEST(Fsx, LockIsBusyAtOnceWithoutWaitAndAfterTheWaitOtherwise) {
  TempFolder root;
  FakeMeter meter;
  gareum::UniqueFd other = hold(root.path());
  EXPECT_EQ(lock(root.path(), 0, meter).code(), codes::busy);
  EXPECT_EQ(meter.slept_ns, 0);
  EXPECT_EQ(lock(root.path(), kCommandLockWait, meter).code(), codes::busy);
  // The wait passes on the virtual clock, so the test takes no real time, and the sleeps must add
  // up to the limit exactly, without overshooting it.
  EXPECT_EQ(meter.slept_ns, kCommandLockWait);
  EXPECT_EQ(mode_of(root / "run.lock"), 0600u);
}

TEST(Fsx, LockReleasedWithinTheWaitIsTaken) {
  TempFolder root;
  FakeMeter meter;
  gareum::UniqueFd other = hold(root.path());
  meter.on_sleep = [&](FakeMeter& clock) {
    // This is an exact comparison, so the sleeps have to land on 200 ms in total. With a step that
    // skips this value the lock would never be released and the call would end busy.
    if (clock.slept_ns == 200'000'000)
      other.reset();
  };
  auto held = lock(root.path(), kCommandLockWait, meter);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(meter.slept_ns, 200'000'000);
  // Held until its handle closes.
  EXPECT_EQ(lock(root.path(), 0, meter).code(), codes::busy);
  held->handle.reset();
  // The result is a temporary, so this lock is released again at the end of the statement.
  EXPECT_TRUE(lock(root.path(), 0, meter).ok());
}

TEST(Fsx, LockRefusesALinkedLockFile) {
  TempFolder root;
  FakeMeter meter;
  write_file(root / "elsewhere", "");
  fs::create_symlink(root / "elsewhere", root / "run.lock");
  // The lock file is not opened through a link, even when the target exists and is free.
  EXPECT_EQ(lock(root.path(), 0, meter).code(), codes::state_unsafe);
}

TEST(Fsx, ShaAndSaveJson) {
  EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  TempFolder root;
  // Object keys come out sorted and without whitespace, whatever order they are given in, so equal
  // values give equal bytes.
  ASSERT_TRUE(save_json(root / "r.json", {{"b", 1}, {"a", {1, "x"}}}).ok());
  EXPECT_EQ(read_file(root / "r.json"), R"({"a":[1,"x"],"b":1})");
  EXPECT_EQ(mode_of(root / "r.json"), 0600u);
  // A lone 0xFF byte is not valid UTF-8 and can't be written as JSON. The failure comes back as a
  // code and leaves no file behind.
  EXPECT_EQ(save_json(root / "bad.json", {{"text", "\xff"}}).code(), codes::state_unavailable);
  EXPECT_FALSE(fs::exists(root / "bad.json"));
}

}  // namespace
}  // namespace gareum_learn::fsx
