// The file primitives of the learning tool.
#include "fsx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "digest.h"
#include "io.h"
#include "unicode.h"

namespace gareum_learn::fsx {
namespace {

constexpr std::int64_t kLockPoll = 10'000'000;  // ns
constexpr std::size_t kReadChunk = 65536;
// The probe stays under kSmallWrite, so timed() counts it like a real small write.
constexpr std::size_t kProbeBytes = 4096;

// Starts at 0 and can only grow, because timed() is its one writer and takes the maximum.
std::int64_t slowest_write = 0;

// Takes the time of a small write from `began` to now into the slowest.
void timed(std::int64_t began, std::size_t bytes) {
  // A write of exactly 1,048,576 bytes still counts and one byte more does not, so a large write
  // cannot raise the figure for small ones.
  if (bytes <= kSmallWrite)
    slowest_write = std::max(slowest_write, clock::system_meter().monotonic_ns() - began);
}

// For calls that answer 0 on success. Any failure other than EINTR is returned with errno as the
// call left it.
template <class Call>
int retrying(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

// The strongest flush the platform offers.
int full_sync(int fd) {
#ifdef F_FULLFSYNC
  // On Apple systems fsync may leave data in the drive's own cache, which F_FULLFSYNC flushes too.
  // Where the file system refuses it, the plain fsync below still runs.
  if (::fcntl(fd, F_FULLFSYNC) == 0)
    return 0;
#endif
  return retrying([&] { return ::fsync(fd); });
}

// Creates the path prefix by prefix: "a/b/c" tries "a", "a/b" and "a/b/c". EEXIST is accepted
// whatever holds the name, so private_dir has to check the final type itself.
Status make_folders(const std::filesystem::path& path) {
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : path) {
    prefix /= part;
    // The root and the empty part left by a trailing slash join the prefix but are nothing to
    // create.
    if (part.empty() || part == "/")
      continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return codes::state_unavailable;
  }
  return {};
}

}  // namespace

Status private_dir(const std::filesystem::path& path) {
  struct stat info {};
  // lstat judges the last name itself, so a link to a folder is refused rather than followed.
  if (::lstat(path.c_str(), &info) == 0)
    return S_ISDIR(info.st_mode) ? Status() : Status(codes::state_unsafe);
  if (errno != ENOENT)
    return codes::state_unavailable;
  if (Status made = make_folders(path); !made)
    return made;
  // Looks again because make_folders accepts a name that already exists, which could be a file or
  // link that appeared since the first look.
  if (::lstat(path.c_str(), &info) != 0)
    return codes::state_unavailable;
  return S_ISDIR(info.st_mode) ? Status() : Status(codes::state_unsafe);
}

Status write_atomic(const std::filesystem::path& path,
                    std::string_view bytes,
                    mode_t mode,
                    std::uint64_t limit) {
  if (bytes.size() > limit)
    return codes::state_too_large;
  std::int64_t began = clock::system_meter().monotonic_ns();
  struct stat info {};
  // A missing target passes. A folder, link or FIFO under the name is refused, where the rename
  // below could otherwise replace a link or FIFO silently.
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return codes::state_unsafe;
  std::filesystem::path parent = path.parent_path();
  std::filesystem::path name = path.filename();
  // A bare "x.json" has no parent and "folder/" has no file name; both are refused.
  if (parent.empty() || name.empty())
    return codes::state_unavailable;
  // Lying in the same folder keeps the rename within one file system, where it is atomic. The
  // leading dot and ".tmp" are what remove_temporaries looks for. The unlink clears a leftover of
  // the same name, on which O_EXCL would fail.
  std::filesystem::path temporary = parent / ("." + gareum::unicode::repair_utf8(name.native()) + "." +
                                              std::to_string(::getpid()) + ".tmp");
  ::unlink(temporary.c_str());

  gareum::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid())
    return codes::state_unavailable;
  // The order matters: fchmod undoes what the umask took from the mode, and the data is flushed
  // and closed before the rename, so a crash cannot put the new name on half-written bytes. The
  // first failure stops the chain with the old target still in place.
  bool written = retrying([&] { return ::fchmod(fd.get(), mode); }) == 0 &&
                 gareum::io::write_all(fd.get(), bytes) && full_sync(fd.get()) == 0 && fd.close() == 0 &&
                 ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) {
    fd.reset();
    ::unlink(temporary.c_str());
    timed(began, bytes.size());
    return codes::state_unavailable;
  }
  // The rename is a change to the folder, so the folder is flushed as well. Its result is ignored
  // because the new file is already in place by then.
  gareum::UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid())
    full_sync(folder.get());
  timed(began, bytes.size());
  return {};
}

std::int64_t slowest_write_ns() {
  return slowest_write;
}

void probe_writes(const std::filesystem::path& folder) {
  std::int64_t began = clock::system_meter().monotonic_ns();
  std::filesystem::path probe = folder / (".write-probe." + std::to_string(::getpid()) + ".tmp");
  ::unlink(probe.c_str());
  gareum::UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid())
    return;
  const std::string bytes(kProbeBytes, '\0');
  // Only a write that was flushed is timed, and the time taken afterwards also covers closing and
  // removing the probe.
  bool flushed = gareum::io::write_all(fd.get(), bytes) && full_sync(fd.get()) == 0;
  fd.reset();
  ::unlink(probe.c_str());
  if (flushed)
    timed(began, bytes.size());
}

Result<std::optional<std::string>> read(const std::filesystem::path& path, std::uint64_t limit) {
  // Without blocking, so that a FIFO in place of the file is refused instead of waited on.
  gareum::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT)
      return std::optional<std::string>();
    // With O_NOFOLLOW, ELOOP is how open reports a link as the last name.
    return errno == ELOOP ? codes::state_unsafe : codes::state_unavailable;
  }
  struct stat info {};
  // Checks the opened descriptor, not the path, so the file examined is the one that is read.
  if (::fstat(fd.get(), &info) != 0)
    return codes::state_unavailable;
  if (!S_ISREG(info.st_mode))
    return codes::state_unsafe;
  std::string bytes;
  // One byte beyond the limit tells a full file from an oversized one: with a limit of 10, 10
  // bytes are returned, while an 11th makes the result "state_corrupt".
  std::uint64_t most = limit + 1;
  for (;;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, most - bytes.size()));
    if (want == 0)
      break;
    std::size_t filled = bytes.size();
    bytes.resize(filled + want);
    ssize_t got = ::read(fd.get(), bytes.data() + filled, want);
    if (got < 0 && errno == EINTR) {
      // Takes back the room added for this read, or its zero bytes would stay in the result.
      bytes.resize(filled);
      continue;
    }
    if (got < 0)
      return codes::state_unavailable;
    bytes.resize(filled + static_cast<std::size_t>(got));
    if (got == 0)
      break;
  }
  if (bytes.size() > limit)
    return codes::state_corrupt;
  return std::optional<std::string>(std::move(bytes));
}

Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT)
      return out;
    return codes::state_unavailable;
  }
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      out.push_back(folder / name);
  }
  ::closedir(listing);
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

Status remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return codes::state_unavailable;
  return {};
}

Status remove_temporaries(const std::filesystem::path& folder, std::string_view prefix) {
  auto listed = list(folder);
  if (!listed)
    return listed.code();
  for (const std::filesystem::path& entry : *listed) {
    std::string name = entry.filename().string();
    std::string_view rest = name;
    // The prefix "seals" matches ".seals.json.42.tmp" but neither "seals.json" nor
    // ".labels.json.42.tmp".
    if (!rest.starts_with('.') || !rest.substr(1).starts_with(prefix) || !rest.ends_with(".tmp"))
      continue;
    // The qualified name keeps argument-dependent lookup from also finding std::filesystem::remove
    // for a path argument.
    if (Status removed = fsx::remove(entry); !removed)
      return removed;
  }
  return {};
}

Result<RunLock> lock(const std::filesystem::path& state_folder, std::int64_t wait_ns, clock::Meter& meter) {
  std::filesystem::path path = state_folder / "run.lock";
  // The lock belongs to the open file, not to the existence of "run.lock", so a file left behind
  // blocks nobody and the kernel frees the lock when its holder exits.
  RunLock held{gareum::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))};
  if (!held.handle.valid())
    return errno == ELOOP ? codes::state_unsafe : codes::state_unavailable;
  std::int64_t deadline = meter.monotonic_ns() + wait_ns;
  for (;;) {
    if (::flock(held.handle.get(), LOCK_EX | LOCK_NB) == 0)
      return held;
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return codes::state_unavailable;
    // Tested after a failed attempt, so even a wait of 0 gets one try.
    if (meter.monotonic_ns() >= deadline)
      return codes::busy;
    meter.sleep_ns(kLockPoll);
  }
}

Status save_json(const std::filesystem::path& path, const nlohmann::json& value) {
  std::string bytes;
  try {
    // dump throws on strings that are not valid UTF-8. That becomes a failure code before the
    // target is touched.
    bytes = value.dump();
  } catch (const nlohmann::json::exception&) {
    return codes::state_unavailable;
  }
  return write_atomic(path, bytes, 0600);
}

std::string sha(std::string_view bytes) {
  return gareum::digest::sha256_hex(bytes);
}

}  // namespace gareum_learn::fsx
