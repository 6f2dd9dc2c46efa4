// File plumbing of the engine's own files: bounded reads and keeping an unreadable file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::store::file {

enum class Status { ok, missing, too_large, failed };

struct Contents {
  Status status = Status::ok;
  std::string bytes;
  std::string error;  // the system's description, when failed
};

// Reads a regular file of at most `limit` bytes, never taking more than limit + 1 of them; a FIFO, a
// device or a folder is refused without blocking, and a file that grows past the limit is too large.
Contents read_bounded(const std::filesystem::path& path, std::size_t limit);

// The path with `suffix` appended to its last component as text.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

// Creates the parent folder and its missing ancestors; the system's description on failure.
std::optional<std::string> make_parent(const std::filesystem::path& path);

// The outcome of keeping a file aside: where it went, or why it could not; both empty when nothing
// (or only a folder) lies at the path.
struct Kept {
  std::filesystem::path path;
  std::string error;
};

// Puts the file at `path` also under the first free "<path>.unreadable", "<path>.unreadable.2", …,
// without ever replacing an earlier kept file.
Kept keep_aside(const std::filesystem::path& path);

// The system's description of an errno value.
std::string describe(int error);

}  // namespace gareum::store::file
