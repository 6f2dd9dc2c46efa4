// Opening, locking, reloading and atomically saving the phrase store file.
#include "store.h"
#include "io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace gareum_assist {
namespace {

constexpr auto kLockWait = std::chrono::milliseconds(500);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

// The path must not exist or be a regular file, judged without following a symbolic link.
bool absent_or_regular(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0)
    return S_ISREG(info.st_mode);
  return errno == ENOENT;
}

std::size_t last_slash(std::string_view path) {
  return path.rfind('/');
}

bool valid_store_path(std::string_view path) {
  if (path.empty() || path.front() != '/')
    return false;
  std::string_view name = path.substr(last_slash(path) + 1);
  return !name.empty() && name != "." && name != "..";
}

std::string folder_of(std::string_view path) {
  std::size_t slash = last_slash(path);
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// Reads at most `limit` + 1 bytes so that an oversized file shows as such.
std::optional<std::string> read_bounded(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() <= limit) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    if (count == 0)
      return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

// Opens and reads the store file; nothing on a read error, an oversized or an invalid file.
// `missing` is set when there is no file.
std::optional<Library> load(const std::string& path, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return std::nullopt;
  }
  auto bytes = read_bounded(fd, kMaxFileBytes);
  close(fd);
  if (!bytes || bytes->size() > kMaxFileBytes)
    return std::nullopt;
  return read_library(*bytes);
}

}  // namespace

std::string derived_path(std::string_view path, std::string_view extension) {
  std::size_t start = last_slash(path) + 1;  // npos + 1 == 0
  std::size_t dot = path.rfind('.');
  std::string base(path);
  // A name that merely begins with "." has no extension.
  if (dot != std::string_view::npos && dot > start)
    base.resize(dot);
  base.push_back('.');
  base.append(extension);
  return base;
}

bool lock(int fd) {
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK)
      return false;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    // sleep_for resumes after a signal for the rest of its time.
    std::this_thread::sleep_for(kLockRetry);
  }
}

Store::Store(Mode mode, std::string path) : mode_(mode), path_(std::move(path)) {}

Store::Store(Store&& other) noexcept
    : mode_(other.mode_),
      path_(std::move(other.path_)),
      temporary_path_(std::move(other.temporary_path_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      stamp_(other.stamp_),
      state_(std::move(other.state_)) {}

Store::~Store() {
  if (lock_fd_ >= 0)
    close(lock_fd_);
}

std::optional<Store> Store::open(const std::string& path, Mode mode) {
  if (!valid_store_path(path))
    return std::nullopt;
  Store store(mode, path);
  if (mode == Mode::read_only) {
    if (!absent_or_regular(path))
      return std::nullopt;
    store.state_ = fresh_state();
    if (!store.reload())
      return std::nullopt;
    return store;
  }

  std::error_code error;
  std::filesystem::create_directories(folder_of(path), error);
  if (error)
    return std::nullopt;
  std::string lock_path = derived_path(path, "json.lock");
  store.temporary_path_ = derived_path(path, "json.tmp");
  if (!absent_or_regular(path) || !absent_or_regular(lock_path) ||
      !absent_or_regular(store.temporary_path_)) {
    return std::nullopt;
  }
  // O_NOFOLLOW: a link planted at the lock path between the check and the open is refused.
  store.lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (store.lock_fd_ < 0 || !lock(store.lock_fd_))
    return std::nullopt;
  if (unlink(store.temporary_path_.c_str()) != 0 && errno != ENOENT)
    return std::nullopt;

  bool missing = false;
  auto library = load(path, missing);
  if (!library && !missing)
    return std::nullopt;
  store.state_ = fresh_state();
  if (library)
    store.state_.library = std::move(*library);
  return store;
}

bool Store::reload() {
  if (mode_ != Mode::read_only || !absent_or_regular(path_))
    return false;
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) {
    if (errno != ENOENT)
      return false;
    if (stamp_ || state_.session_id.empty())
      state_ = fresh_state();
    stamp_.reset();
    return true;
  }
  // The inode joins the stamp: two saves within one timestamp tick can leave size and time equal.
  Stamp stamp{info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ino, info.st_dev};
  if (stamp_ && *stamp_ == stamp)
    return true;
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes)
    return false;
  bool missing = false;
  auto library = load(path_, missing);
  if (!library)
    return false;
  state_ = fresh_state();
  state_.library = std::move(*library);
  stamp_ = stamp;
  return true;
}

bool Store::save(const State& next) {
  if (mode_ != Mode::writer)
    return false;
  std::string bytes = write_library(next.library);
  if (bytes.size() > kMaxFileBytes || !absent_or_regular(path_))
    return false;
  // The temporary file is created exclusively, never through a link, and removed on any failure.
  if (gareum::io::replace_through(path_, temporary_path_, bytes, 0600))
    return false;
  state_ = next;
  return true;
}

}  // namespace gareum_assist
