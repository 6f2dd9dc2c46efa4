// Files: atomic replacement, advisory locks, bounded reads that never follow links, folders and
// folder watches.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_queue.h"

namespace gareum::platform {

// A failed file operation: the step that failed and the system's error number.
struct FileError {
  std::string step;
  int number = 0;
  // "<step>: <the system's description of the error>".
  std::string description() const;
};

// The mode of the files the application writes for the user: owner read and write only.
constexpr mode_t privateFileMode = 0600;

// Replaces the file at `path` by `bytes` so that a reader sees the old or the new content, never a
// mix: a fresh temporary file beside it is created (exclusively, never through a link), given `mode`
// (or, without one, privateFileMode, whatever the umask), written, flushed to the device and renamed
// over `path`, and the folder is flushed. A link at `path` is replaced, not followed. On failure the
// temporary file is gone and `path` is unchanged. Every file the application replaces goes through
// here: the first write of `path` in a process first removes the temporary files that crashed writers
// left beside it, and the first write into a folder those of every file there (only temporary files
// unchanged for the engine's stale age, so never one still being written).
std::optional<FileError> replaceFile(const std::filesystem::path& path,
                                     std::string_view bytes,
                                     std::optional<mode_t> mode = std::nullopt);

enum class ReadStatus {
  ok,
  missing,       // nothing at the path
  symbolicLink,  // the last component is a link, which is not followed
  notRegular,    // a folder, FIFO, device or socket (opened without blocking)
  tooLarge,      // more than the limit, also when it grew while being read
  failed,        // any other error; `number` holds it
};

struct FileContents {
  ReadStatus status = ReadStatus::ok;
  std::string bytes;
  int number = 0;
};

// Reads a regular file of at most `limit` bytes, taking at most limit + 1 of them.
FileContents readFile(const std::filesystem::path& path, std::size_t limit);

// Seconds since 1970 of the last change of what lies at `path` (a link itself, not its target);
// nothing when it cannot be examined.
std::optional<double> modificationTime(const std::filesystem::path& path);

// Creates the folder `path` with exactly `mode`, and its missing ancestors with the default mode
// under the umask. An existing real folder is left as it is; anything else in the way, a link to a
// folder included, is an error.
std::optional<FileError> makeFolder(const std::filesystem::path& path, mode_t mode);

// Writes `bytes` to a new file at `temporary` (created exclusively, never through a link, with
// `mode`), flushes it and renames it over `path`. The failure's step tells which part failed: one
// that begins "create" could not make the temporary file, one that begins "rename" could not install
// it. On failure the temporary file is gone and `path` is unchanged.
std::optional<FileError> replaceFileThrough(const std::filesystem::path& path,
                                            const std::filesystem::path& temporary,
                                            std::string_view bytes,
                                            mode_t mode);

// Removes the files in `folder` whose names begin with `prefix` and that were left unchanged for the
// engine's stale age: the temporaries that crashed writers with a naming of their own left there.
void removeStaleFiles(const std::filesystem::path& folder, std::string_view prefix);

// A regular file opened only to append to, never through a link: an open that meets a link fails
// with ELOOP, and anything but a regular file with EINVAL. Closed on destruction.
class AppendFile {
 public:
  // Opens `path` to append, creating it with `mode`, and gives an existing file that mode too
  // (failures of that are ignored).
  static AppendFile open(const std::filesystem::path& path, mode_t mode);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // The failure of open(); nothing when the file is open.
  const std::optional<FileError>& error() const { return error_; }
  // The file's size now; nothing when it cannot be examined.
  std::optional<std::uintmax_t> size() const;
  // Writes every byte at the end of the file.
  std::optional<FileError> append(std::string_view bytes);
  // Makes the open descriptor `target` (standard error, say) write to the end of this file too.
  std::optional<FileError> duplicateOnto(int target) const;
  // Closes the file and reports what closing said.
  std::optional<FileError> close();

 private:
  AppendFile(int descriptor, std::optional<FileError> error);

  int descriptor_;
  std::optional<FileError> error_;
};

// An advisory lock (flock) on a lock file, held until release() or destruction.
class FileLock {
 public:
  enum class Kind { exclusive, shared };
  enum class Wait { block, fail };  // when another holder has it: wait, or fail at once as busy
  enum class Outcome { locked, busy, failed };

  // Opens `path` without following a link, creating it with `mode`, and takes the lock.
  static FileLock acquire(const std::filesystem::path& path,
                          Kind kind,
                          Wait wait,
                          mode_t mode = privateFileMode);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // What acquire() found; a released lock keeps its outcome but is no longer locked().
  Outcome outcome() const { return outcome_; }
  bool locked() const { return outcome_ == Outcome::locked && descriptor_ >= 0; }
  // The failure, when the outcome is `failed`.
  const std::optional<FileError>& error() const { return error_; }
  void release();

 private:
  FileLock(Outcome outcome, int descriptor, std::optional<FileError> error);

  Outcome outcome_;
  int descriptor_;
  std::optional<FileError> error_;
};

// Reports changes of the entries of one folder (not of its subfolders) on the main queue, until it is
// destroyed. Made, used and destroyed on the main queue.
class FolderWatch {
 public:
  // Called with the names that changed since the last call, each once, in the order first seen;
  // the empty name stands for the folder itself (moved or deleted).
  using Changed = std::function<void(const std::vector<std::string>& names)>;

  // Starts watching `folder`; the error when it cannot be watched.
  static std::unique_ptr<FolderWatch> start(const std::filesystem::path& folder,
                                            Changed changed,
                                            std::optional<FileError>* error = nullptr);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

 private:
  FolderWatch(int descriptor, Changed changed);
  void readEvents();

  int descriptor_;
  Changed changed_;
  WorkItem watch_;
};

}  // namespace gareum::platform
