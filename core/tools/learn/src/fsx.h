// The file primitives of the learning tool: private folders, bounded reads, atomic writes, removal,
// the run lock, the JSON saver and the text digest. Each answers success or one failure code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "result.h"
#include "unique_fd.h"

namespace gareum_learn::fsx {

inline constexpr std::uint64_t kStateFileLimit = 33'554'432;
inline constexpr std::int64_t kCommandLockWait = 500'000'000;  // ns

// Makes sure the path is a folder that is no link: missing folders (and their missing ancestors)
// are created 0700; an existing folder is accepted as it is, its mode never changed.
Status private_dir(const std::filesystem::path& path);

// Replaces the file with `bytes` through ".<name>.<pid>.tmp" beside it, created with exactly `mode`,
// flushed to stable storage and renamed over the target. Never follows a link at either name.
// Bytes over `limit`, the bound its reader takes, are refused with "state_too_large" before
// anything is written: the tool never leaves a file it cannot read back.
Status write_atomic(const std::filesystem::path& path,
                    std::string_view bytes,
                    mode_t mode,
                    std::uint64_t limit = kStateFileLimit);

// The slowest of this process's small durable writes (at most kSmallWrite bytes, flushes
// included) on the system's monotonic clock; 0 before the first. What a write that ends a run is
// taken to cost on this disk as it is now.
inline constexpr std::uint64_t kSmallWrite = 1'048'576;
std::int64_t slowest_write_ns();
// Times one small durable write into the folder, removed at once, so that the slowest write is
// known before the first write that counts on it.
void probe_writes(const std::filesystem::path& folder);

// The bytes of a regular file of at most `limit` bytes; nothing when the file does not exist.
Result<std::optional<std::string>> read(const std::filesystem::path& path, std::uint64_t limit);

// A private file of at most kStateFileLimit bytes, parsed by `parse` (bytes to Result<T>);
// `missing` when the file does not exist.
template <class T, class Parse>
Result<T> read_parsed(const std::filesystem::path& path, T missing, Parse parse) {
  auto bytes = read(path, kStateFileLimit);
  if (!bytes)
    return bytes.code();
  if (!*bytes)
    return missing;
  return parse(**bytes);
}

// The entries of a folder ("." and ".." left out) in path order; none for a missing folder,
// "state_unavailable" for one that cannot be listed.
Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder);

// Deletes a file; a missing one counts as deleted.
Status remove(const std::filesystem::path& path);

// Deletes what crashed writers of files named `prefix`… left in the folder: their temporary files
// ".<prefix>….tmp". Only for a caller that holds the run lock, which every writer takes.
Status remove_temporaries(const std::filesystem::path& folder, std::string_view prefix);

// The held run lock; closing the handle frees it.
struct RunLock {
  gareum::UniqueFd handle;
};

// Takes "run.lock" of the state folder, polling every 10 ms for up to `wait_ns` (tried once at 0).
Result<RunLock> lock(const std::filesystem::path& state_folder, std::int64_t wait_ns, clock::Meter& meter);

// Writes the value as compact JSON, mode 0600.
Status save_json(const std::filesystem::path& path, const nlohmann::json& value);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha(std::string_view bytes);

}  // namespace gareum_learn::fsx
