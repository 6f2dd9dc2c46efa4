// File plumbing of the engine's own files: bounded reads and keeping an unreadable file.
#include "store_file.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace gareum::store::file {
namespace {

constexpr int kMaxKept = 1000;

std::string failed(std::string_view step, int error) {
  return std::string(step) + ": " + describe(error);
}

}  // namespace

std::string describe(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

Contents read_bounded(const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT)
      return {Status::missing, {}, {}};
    return {Status::failed, {}, describe(errno)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return {Status::failed, {}, describe(errno)};
  if (S_ISDIR(info.st_mode))
    return {Status::failed, {}, describe(EISDIR)};
  if (!S_ISREG(info.st_mode))
    return {Status::failed, {}, "not a regular file"};
  if (static_cast<std::uintmax_t>(info.st_size) > limit)
    return {Status::too_large, {}, {}};

  // The size may have changed since fstat: read at most one byte past the limit to tell, into a
  // buffer sized for what fstat saw and grown only if the file did.
  Contents contents;
  contents.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == contents.bytes.size()) {
      if (filled > limit)
        break;
      contents.bytes.resize(std::min(limit + 1, filled * 2));
    }
    ssize_t count = ::read(fd.get(), contents.bytes.data() + filled, contents.bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return {Status::failed, {}, describe(errno)};
    }
    if (count == 0)
      break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > limit)
    return {Status::too_large, {}, {}};
  contents.bytes.resize(filled);
  return contents;
}

std::optional<std::string> make_parent(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (parent.empty())
    return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error)
    return error.message();
  return std::nullopt;
}

Kept keep_aside(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return {};
    return {{}, failed("keep unreadable file", errno)};
  }
  if (S_ISDIR(info.st_mode))
    return {};

  for (int n = 1; n <= kMaxKept; ++n) {
    std::filesystem::path name =
        with_suffix(path, n == 1 ? ".unreadable" : ".unreadable." + std::to_string(n));
    // A second name for the same file: the bytes stay reachable even while the target is replaced.
    if (::link(path.c_str(), name.c_str()) == 0)
      return {name, {}};
    int error = errno;
    if (error == EEXIST)
      continue;
    if (error == ENOENT)
      return {};
    // File systems without hard links: move it, still never over an earlier kept file.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return {name, {}};
    error = errno;
    if (error == EEXIST)
      continue;
    if (error == ENOENT)
      return {};
    return {{}, failed("keep unreadable file", error)};
  }
  return {{}, "keep unreadable file: no free name"};
}

}  // namespace gareum::store::file
