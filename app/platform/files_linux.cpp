// Files on Linux: atomic replacement, flock, O_NOFOLLOW reads and folders.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "io.h"
#include "platform/files.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

FileError failure(std::string step, int number) {
  return {std::move(step), number};
}

// The file whose temporary `name` is, when it is one as io::replace names them:
// "<target>.<twelve hex digits>.tmp".
std::optional<std::string> temporaryTarget(std::string_view name) {
  // The suffix is 17 characters long: "notes.txt.0123456789ab.tmp" has 26, which leaves the 9 of
  // "notes.txt". A name of 17 characters or fewer would leave no target and is refused. The cut
  // checks only the length, so the engine's own test decides on the rest.
  constexpr std::size_t kSuffix = std::string_view(".0123456789ab.tmp").size();
  if (name.size() <= kSuffix)
    return std::nullopt;
  std::string_view target = name.substr(0, name.size() - kSuffix);
  if (!io::temporary_name_of(name, target))
    return std::nullopt;
  return std::string(target);
}

// Removes the temporary files that crashed writers left, once per process: beside `path` at its first
// write, and in its folder at the first write there (a backup is written once, under a new name). Only
// those unchanged for the engine's stale age go, never a write still at work.
void removeStaleTemporaries(const std::filesystem::path& path) {
  // Never destroyed: writes may still run on other threads while the process ends.
  static auto* mutex = new std::mutex;
  // Holds files and folders in one set. A folder is entered with a trailing separator, so "/a/b"
  // as a written file and "/a/b/" as a visited folder stay two entries.
  static auto* written = new std::set<std::filesystem::path>;
  std::error_code ignored;
  // Made absolute and normal so that "a" and "x/../a" count as one file; links are not resolved.
  const std::filesystem::path file = std::filesystem::absolute(path, ignored).lexically_normal();
  const std::filesystem::path folder = file.parent_path();
  bool firstInFolder = false;
  {
    std::lock_guard lock(*mutex);
    // Testing and marking are one step under the lock, so one thread alone cleans up for a given
    // path. The slow folder scan runs after the lock is dropped and does not hold up other
    // writers.
    if (!written->insert(file).second)
      return;
    firstInFolder = written->insert(folder / "").second;
  }
  const auto changedBy = static_cast<std::int64_t>(std::time(nullptr)) - io::kStaleSeconds;
  // The file's own name is entered without looking at the folder, so its temporaries are handled
  // even when the scan fails. The set also folds several temporaries of one target into one call.
  std::set<std::string> targets = {file.filename().string()};
  if (firstInFolder) {
    for (std::filesystem::directory_iterator entry(folder, ignored), end; !ignored && entry != end;
         entry.increment(ignored))
      if (std::optional<std::string> target = temporaryTarget(entry->path().filename().string()))
        targets.insert(*target);
  }
  for (const std::string& target : targets)
    io::remove_stale_temporaries(folder / target, changedBy);
}

}  // namespace

// The number is read as an errno value: step "open file" with ENOENT gives "open file: No such
// file or directory".
std::string FileError::description() const {
  return step + ": " + std::error_code(number, std::generic_category()).message();
}

std::optional<FileError> replaceFile(const std::filesystem::path& path,
                                     std::string_view bytes,
                                     std::optional<mode_t> mode) {
  removeStaleTemporaries(path);
  // The engine's one writer: a fresh "<name>.<random>.tmp" beside the target, created exclusively and
  // never through a link, flushed, renamed, and the folder flushed.
  if (std::optional<io::Failure> failed = io::replace(path, bytes, mode.value_or(privateFileMode)))
    return failure(failed->step, failed->error);
  return std::nullopt;
}

FileContents readFile(const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) {
    if (errno == ENOENT)
      return {ReadStatus::missing, {}, ENOENT};
    if (errno == ELOOP)
      return {ReadStatus::symbolicLink, {}, ELOOP};
    return {ReadStatus::failed, {}, errno};
  }
  struct stat info {};
  // Examines the opened descriptor rather than the path, so the file checked is the file read even
  // if the path is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0)
    return {ReadStatus::failed, {}, errno};
  if (!S_ISREG(info.st_mode))
    return {ReadStatus::notRegular, {}, 0};
  if (static_cast<std::uintmax_t>(info.st_size) > limit)
    return {ReadStatus::tooLarge, {}, 0};

  // The size may change after fstat: read one byte past the limit to tell.
  FileContents contents;
  // The spare byte lets the end show without growing the buffer: a 10-byte file gets 11 bytes, the
  // first read fills 10 and the next returns 0.
  contents.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limit) + 1);
  std::size_t filled = 0;
  while (true) {
    // A full buffer means the file is longer than fstat said. It must be dealt with before
    // reading, because a read into no space returns 0 and would pass for the end. With a limit of
    // 100 the buffer grows from 11 to 101 bytes; once all 101 are filled, the file is too large.
    if (filled == contents.bytes.size()) {
      if (filled > limit)
        break;
      contents.bytes.resize(std::min(limit + 1, std::max<std::size_t>(filled * 2, 4096)));
    }
    ssize_t count = ::read(file.get(), contents.bytes.data() + filled, contents.bytes.size() - filled);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return {ReadStatus::failed, {}, errno};
    if (count == 0)
      break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > limit)
    return {ReadStatus::tooLarge, {}, 0};
  contents.bytes.resize(filled);
  return contents;
}

std::optional<double> modificationTime(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return std::nullopt;
  // A double near today's values has steps of about a quarter of a microsecond, so the last digits
  // of the nanoseconds are rounded away.
  return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

std::optional<FileError> makeFolder(const std::filesystem::path& given, mode_t mode) {
  const std::filesystem::path path = given.has_filename() ? given : given.parent_path();  // "a/b/" is "a/b"
  // Gives 0 for a real folder and an error number otherwise. As lstat does not follow links, a
  // link to a folder gives ENOTDIR.
  auto isFolder = [](const std::filesystem::path& at) -> int {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0)
      return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  };
  int existing = isFolder(path);
  if (existing == 0)
    return std::nullopt;
  // Only a path with nothing there goes on to be created; a file in the way or a denied lookup
  // ends here.
  if (existing != ENOENT)
    return failure("create folder", existing);
  // A bare relative name has no parent to make, and the root is its own parent.
  if (path.has_parent_path() && path.parent_path() != path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
      return failure("create parent folders", error.value());
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved first, because the lstat in isFolder may overwrite errno.
    int number = errno;
    // Another process made it meanwhile: fine if it is a folder.
    if (number == EEXIST && isFolder(path) == 0)
      return std::nullopt;
    return failure("create folder", number);
  }
  // mkdir takes the umask's bits out of the mode: 0770 under umask 022 gives 0750. Setting the
  // mode again through a descriptor restores it, and O_NOFOLLOW keeps that from reaching through a
  // link put in the folder's place.
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid() || ::fchmod(folder.get(), mode) != 0)
    return failure("set mode of folder", errno);
  return std::nullopt;
}

std::optional<FileError> replaceFileThrough(const std::filesystem::path& path,
                                            const std::filesystem::path& temporary,
                                            std::string_view bytes,
                                            mode_t mode) {
  // The rename comes only after the new file is written in full. A rename cannot cross file
  // systems, so `temporary` must lie on the same one as `path`.
  if (std::optional<io::Failure> failed = io::write_new(temporary, bytes, mode))
    return failure(failed->step, failed->error);
  if (std::optional<io::Failure> failed = io::install(temporary, path))
    return failure(failed->step, failed->error);
  return std::nullopt;
}

void removeStaleFiles(const std::filesystem::path& folder, std::string_view prefix) {
  const double changedBy = static_cast<double>(std::time(nullptr) - io::kStaleSeconds);
  std::error_code ignored;
  for (std::filesystem::directory_iterator entry(folder, ignored), end; !ignored && entry != end;
       entry.increment(ignored)) {
    // An empty prefix matches every name, which would make every old enough file in the folder a
    // candidate.
    if (!entry->path().filename().string().starts_with(prefix))
      continue;
    std::optional<double> changed = modificationTime(entry->path());
    // Kept apart from `ignored`, which ends the loop: a file that vanishes or cannot be removed
    // must not stop the sweep.
    std::error_code gone;
    if (changed && *changed <= changedBy && entry->is_regular_file(gone))
      std::filesystem::remove(entry->path(), gone);
  }
}

AppendFile::AppendFile(int descriptor, std::optional<FileError> error)
    : descriptor_(descriptor), error_(std::move(error)) {}

// Leaves -1 behind so that just one object closes the descriptor.
AppendFile::AppendFile(AppendFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), error_(std::move(other.error_)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

// The result of closing is lost here; a caller that needs it calls close() first.
AppendFile::~AppendFile() {
  close();
}

AppendFile AppendFile::open(const std::filesystem::path& path, mode_t mode) {
  // O_NONBLOCK: a FIFO planted in the file's place must not make the open wait for a reader.
  UniqueFd file(::open(path.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!file.valid())
    return AppendFile(-1, failure("open file", errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return AppendFile(-1, failure("examine file", errno));
  if (!S_ISREG(info.st_mode))
    return AppendFile(-1, failure("open file (not a regular file)", EINVAL));
  ::fchmod(file.get(), mode);
  // O_NONBLOCK was wanted only for the open. The flag belongs to the open file, which descriptors
  // made by duplicateOnto() share, so it is cleared before the file is handed out.
  int flags = ::fcntl(file.get(), F_GETFL);
  ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return AppendFile(file.release(), std::nullopt);
}

std::optional<std::uintmax_t> AppendFile::size() const {
  struct stat info {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0)
    return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

std::optional<FileError> AppendFile::append(std::string_view bytes) {
  // Covers a failed open, a closed file and a moved-from object alike.
  if (descriptor_ < 0)
    return failure("write file", EBADF);
  // O_APPEND puts each write at the current end, even when others append to the file too. After a
  // failure part of the bytes may already be there.
  if (!io::write_all(descriptor_, bytes))
    return failure("write file", errno);
  return std::nullopt;
}

std::optional<FileError> AppendFile::duplicateOnto(int target) const {
  if (descriptor_ < 0)
    return failure("duplicate file", EBADF);
  // dup2 closes what `target` was and replaces it in one step. The copy lacks close-on-exec, so
  // started programs inherit it, and it stays open after this object closes.
  while (::dup2(descriptor_, target) < 0) {
    if (errno != EINTR && errno != EBUSY)
      return failure("duplicate file", errno);
  }
  return std::nullopt;
}

std::optional<FileError> AppendFile::close() {
  if (descriptor_ < 0)
    return std::nullopt;
  // The descriptor is forgotten before the result is known, so a second close() does nothing.
  // EINTR is not retried: Linux has already freed the number, and another thread may have been
  // given it.
  int result = ::close(std::exchange(descriptor_, -1));
  if (result != 0 && errno != EINTR)
    return failure("close file", errno);
  return std::nullopt;
}

FileLock::FileLock(Outcome outcome, int descriptor, std::optional<FileError> error)
    : outcome_(outcome), descriptor_(descriptor), error_(std::move(error)) {}

FileLock::FileLock(FileLock&& other) noexcept
    : outcome_(other.outcome_),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(std::move(other.error_)) {
  // The source no longer holds the lock, so it must not go on saying `locked`.
  other.outcome_ = Outcome::failed;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Gives up the lock held so far before taking over the other one.
    release();
    outcome_ = std::exchange(other.outcome_, Outcome::failed);
    descriptor_ = std::exchange(other.descriptor_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() {
  if (descriptor_ >= 0)
    ::close(descriptor_);  // closing the only descriptor of the open file drops its flock
  // Makes a second release() harmless and turns locked() false, while outcome_ stays. The lock
  // file itself is left in place: if it were removed, one process could hold the old file while
  // another locks a new one of the same name.
  descriptor_ = -1;
}

// An flock belongs to the open file, and each call opens its own. Two exclusive locks on one path
// therefore conflict even within a process, and a thread that blocks on a lock it already holds
// waits forever.
FileLock FileLock::acquire(const std::filesystem::path& path, Kind kind, Wait wait, mode_t mode) {
  UniqueFd file(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!file.valid())
    return FileLock(Outcome::failed, -1, failure("open lock file", errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return FileLock(Outcome::failed, -1, failure("examine lock file", errno));
  if (!S_ISREG(info.st_mode))
    return FileLock(Outcome::failed, -1, failure("open lock file (not a regular file)", EINVAL));
  int operation = (kind == Kind::exclusive ? LOCK_EX : LOCK_SH) | (wait == Wait::fail ? LOCK_NB : 0);
  // A signal can interrupt the wait, which then starts again. EWOULDBLOCK comes up with Wait::fail
  // and means another holder, so it is reported as busy without an error.
  while (::flock(file.get(), operation) != 0) {
    if (errno == EINTR)
      continue;
    if (errno == EWOULDBLOCK)
      return FileLock(Outcome::busy, -1, std::nullopt);
    return FileLock(Outcome::failed, -1, failure("lock file", errno));
  }
  return FileLock(Outcome::locked, file.release(), std::nullopt);
}

}  // namespace gareum::platform
