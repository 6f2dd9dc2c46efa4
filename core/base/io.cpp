// Writing whole byte strings to descriptors and whole files in place of others, never through a link.
#include "io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "unique_fd.h"

namespace gareum::io {
namespace {

// Puts a whole file in place of another by writing the bytes to a temporary file beside it,
// flushing that, and renaming it over the target. The path with a random name tries new names
// until one can be created, while the path with a given name tries just that one; both then share
// the same create and rename steps. A failure comes back as the step and its errno, and an empty
// optional means success. The cleanup of leftovers recognises names by the same suffix and digit
// count that build them, so these constants bind both sides.
constexpr std::string_view kTemporaryEnd = ".tmp";
// More than a message: name_taken compares the failed step with this text to decide whether
// another name is worth trying.
constexpr std::string_view kCreateStep = "create temporary file";
// Must stay even, since each random byte gives two digits: 12 digits come from 6 bytes.
constexpr std::size_t kRandomDigits = 12;
constexpr int kNameAttempts = 32;

// Twelve lowercase hex digits, fresh for every call.
std::string random_digits() {
  unsigned char bytes[kRandomDigits / 2] = {};
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may hand over fewer bytes than asked, so the loop asks for the rest.
    ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled < sizeof bytes) {
    // No system randomness: the process id and a counter still keep this process's names apart, and
    // O_EXCL keeps them apart from everyone else's.
    static std::uint64_t counter = 0;
    // The six bytes taken below are the low 48 bits, with the process id above the lowest 24.
    // Process 1 with counter 1 gives 0x1000001, which reads lowest byte first as "010000010000".
    std::uint64_t mixed = (static_cast<std::uint64_t>(::getpid()) << 24) ^ ++counter;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed >>= 8;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (unsigned char byte : bytes) {
    digits.push_back(kHex[byte >> 4]);
    digits.push_back(kHex[byte & 15]);
  }
  return digits;
}

// Upper case is refused because random_digits writes none. An empty text passes, so the caller
// checks the length first.
bool hex_digits(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

std::optional<Failure> failure(std::string step, int error) {
  return Failure{std::move(step), error};
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return false;
    if (written == 0) {
      errno = EIO;  // a descriptor that takes nothing would loop for ever
      return false;
    }
    // A write may take only part of the bytes; the next round starts at the first one not yet
    // written.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool full_sync(int fd) {
#ifdef F_FULLFSYNC
  while (::fcntl(fd, F_FULLFSYNC) != 0) {
    if (errno != EINTR)
      return ::fsync(fd) == 0;  // file systems without it
  }
  return true;
#else
  while (::fsync(fd) != 0) {
    if (errno != EINTR)
      return false;
  }
  return true;
#endif
}

void sync_folder(const std::filesystem::path& path) {
  // A bare file name has an empty parent path, which stands for the current folder.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid())
    full_sync(fd.get());
}

std::string Failure::describe() const {
  return step + ": " + std::error_code(error, std::generic_category()).message();
}

bool Failure::name_taken() const {
  // Both parts are needed: the errno alone could come from a later step, where a new name would
  // not help.
  return error == EEXIST && step == kCreateStep;
}

std::optional<Failure> write_new(const std::filesystem::path& temporary,
                                 std::string_view bytes,
                                 mode_t mode) {
  // O_EXCL makes creation fail with EEXIST when anything has the name, a link included, and so no
  // existing file is ever written to.
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                     mode == kUsualMode ? 0666 : mode));
  if (!fd.valid())
    return failure(std::string(kCreateStep), errno);
  auto fail = [&](std::string step) {
    // errno is saved first, as closing and unlinking may overwrite it.
    int error = errno;
    fd.reset();
    ::unlink(temporary.c_str());
    return failure(std::move(step), error);
  };
  // The umask only narrows the mode at creation; the file gets exactly the mode asked for.
  if (mode != kUsualMode && ::fchmod(fd.get(), mode) != 0)
    return fail("set mode of temporary file");
  if (!write_all(fd.get(), bytes))
    return fail("write temporary file");
  // The flush comes before any rename, or a power loss could leave the target's name on content
  // that never reached the device.
  if (!full_sync(fd.get()))
    return fail("flush temporary file");
  // Closing can still report a failed write, so the file counts as written only after it succeeds.
  if (fd.close() != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return failure("close temporary file", error);
  }
  return std::nullopt;
}

std::optional<Failure> install(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return failure("rename temporary file", error);
  }
  // The rename has already happened here, so a folder that cannot be flushed does not turn the
  // result into a failure.
  sync_folder(target);
  return std::nullopt;
}

std::optional<Failure> replace_through(const std::filesystem::path& target,
                                       const std::filesystem::path& temporary,
                                       std::string_view bytes,
                                       mode_t mode) {
  if (auto failed = write_new(temporary, bytes, mode))
    return failed;
  return install(temporary, target);
}

std::optional<Failure> replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  std::optional<Failure> failed;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path temporary = target;
    // "notes.json" becomes, say, "notes.json.0123456789ab.tmp". Adding to the full path keeps the
    // file in the target's folder, and rename works only within one file system.
    temporary += "." + random_digits() + std::string(kTemporaryEnd);
    failed = write_new(temporary, bytes, mode);
    if (!failed)
      return install(temporary, target);
    // Only a taken name leads to another attempt; a full disk or a missing folder would fail again
    // under a new name. After 32 taken names the last failure is returned.
    if (!failed->name_taken())
      return failed;
  }
  return failed;
}

bool temporary_name_of(std::string_view name, std::string_view target_name) {
  if (target_name.empty() || !name.starts_with(target_name) || !name.ends_with(kTemporaryEnd))
    return false;
  std::string_view middle = name.substr(target_name.size());
  middle.remove_suffix(kTemporaryEnd.size());
  if (middle.empty())
    return true;  // "<target>.tmp"
  // The middle must be a dot and 12 digits, 13 characters in all, so that a neighbour such as
  // "notes.json.backup.tmp" is not taken for a leftover.
  return middle.size() == 1 + kRandomDigits && middle[0] == '.' && hex_digits(middle.substr(1));
}

std::size_t remove_stale_temporaries(const std::filesystem::path& target,
                                     std::optional<std::int64_t> changed_by) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  const std::string target_name = target.filename().string();
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr)
    return 0;
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!temporary_name_of(entry->d_name, target_name))
      continue;
    struct stat info {};
    // A link is judged by its own data, not its target's, and folders are left alone. An entry
    // that has vanished since it was listed is skipped.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
      continue;
    if (changed_by && info.st_mtim.tv_sec > *changed_by)
      continue;  // perhaps still being written
    if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(listing);
  return removed;
}

int open_lock(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting for a reader if a FIFO has the name. Without O_TRUNC an
  // existing file keeps its content, and 0600 applies only to a file created here.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
}

}  // namespace gareum::io
