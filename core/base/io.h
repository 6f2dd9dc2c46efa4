// Writing whole byte strings to descriptors and whole files in place of others, never through a link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::io {

// A temporary file unchanged for this many seconds is taken for a crashed writer's leftover; no write
// takes that long.
constexpr std::int64_t kStaleSeconds = 60;

// Writes every byte, retrying after signals; false (with errno set) when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

// Flushes the file's data through to the storage device, past the drive's cache where the system can.
bool full_sync(int fd);

// Flushes the folder that holds `path`, so that a rename into it survives a power loss; failures are
// ignored, as some file systems cannot flush a folder.
void sync_folder(const std::filesystem::path& path);

// The step of a write that failed, with the system's errno value.
struct Failure {
  std::string step;
  int error = 0;

  // "<step>: <the system's description>".
  std::string describe() const;
  // Whether the temporary file could not be created because its name was taken.
  bool name_taken() const;
};

// The mode that asks for a new file's usual mode: 0666 narrowed by the process's umask.
constexpr mode_t kUsualMode = static_cast<mode_t>(-1);

// Creates `temporary`, which must not exist (a link there is refused, never followed), gives it
// `mode` on the open file (kUsualMode: leaves the umask's), writes `bytes`, flushes and closes it. A file it
// created is removed again on failure.
std::optional<Failure> write_new(const std::filesystem::path& temporary, std::string_view bytes, mode_t mode);

// Renames `temporary` over `target` and flushes their folder; `temporary` is removed on failure.
std::optional<Failure> install(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Replaces `target` atomically through a fresh temporary file "<target>.<random>.tmp" beside it that no
// other writer uses: readers see the old or the new content whole, never a part.
std::optional<Failure> replace(const std::filesystem::path& target,
                               std::string_view bytes,
                               mode_t mode = 0600);

// As replace, through the given temporary path; for a writer that holds the target's lock for good.
std::optional<Failure> replace_through(const std::filesystem::path& target,
                                       const std::filesystem::path& temporary,
                                       std::string_view bytes,
                                       mode_t mode = 0600);

// Whether `name` is one of the temporary names replace uses for a file named `target_name`, or the
// fixed "<target_name>.tmp" of older writers.
bool temporary_name_of(std::string_view name, std::string_view target_name);

// Removes the temporary files that writers of `target` left beside it (a crash between create and
// rename), when last changed at or before `changed_by` seconds since 1970 (no bound when absent).
// Returns how many went. Call only where no writer of `target` can be at work, or with a bound that
// no write takes.
std::size_t remove_stale_temporaries(const std::filesystem::path& target,
                                     std::optional<std::int64_t> changed_by = std::nullopt);

// Opens a lock file for flock, creating it 0600 when missing; a link in its place is refused, never
// followed. The descriptor, or -1 with errno set.
int open_lock(const std::filesystem::path& path);

}  // namespace gareum::io
