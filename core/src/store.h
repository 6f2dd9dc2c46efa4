// The learning file: the learned word preferences kept between runs in words.json, under a lock file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "prefs.h"
#include "unique_fd.h"

namespace gareum::store {

namespace json {
class Cursor;
}

constexpr std::size_t kMaxFileBytes = 524288;
constexpr std::int32_t kFormat = 2;

// One learned entry as the file holds it, in the learned word's field order.
using Entry = prefs::LearnedWord;

// The whole file.
struct Document {
  std::int32_t format = kFormat;
  std::vector<Entry> entries;
};

// Reads a document (any version) from JSON text, or describes why it is not one.
std::variant<Document, std::string> parse_document(std::string_view text);
// Reads the document at the cursor, for files that embed one; faults throw as the cursor does.
Document read_document(json::Cursor& cursor);
// The compact text of a document, byte for byte as the file holds it.
std::string serialize(const Document& document);
// The same text for the preferences' own entries, without copying them into a document.
std::string serialize(const std::vector<prefs::LearnedWord>& words);
// The document of the given entries, format 2.
Document document_of(const std::vector<prefs::LearnedWord>& words);

// The exclusive advisory lock on "<path>.lock", held until the object goes.
class Lock {
 public:
  explicit Lock(int fd) : fd_(fd) {}

 private:
  UniqueFd fd_;  // closing the file ends the lock
};

// Creates the parent folder, opens the lock file (0600 when created) and waits for the lock; the
// system's description on failure.
std::variant<Lock, std::string> lock(const std::filesystem::path& path);

struct NoFile {};
// The entries of the file, no file at all, or the error text. Takes no lock; callers hold one.
std::variant<NoFile, std::vector<prefs::LearnedWord>, std::string> read(const std::filesystem::path& path);

// What a save did; the error text is also kept in the store.
struct Saved {
  enum class Status { written, unchanged, failed };
  Status status = Status::unchanged;
  std::string error;
};

// The engine's handle on the file.
class Store {
 public:
  // Locks and reads the file into the preferences; failures end up in error().
  static Store open(std::filesystem::path path, prefs::WordPreferences& preferences);

  // Writes the whole file when the preferences changed since it was last known to match them. A file
  // that cannot be read is first kept beside it under a name that says so. A file that another process
  // saved since this one last read or wrote it is merged first: the entries that process added,
  // changed or removed are taken, except where this one changed the same entry since, and the merge
  // goes into the preferences too.
  Saved flush(prefs::WordPreferences& preferences);
  bool is_dirty(const prefs::WordPreferences& preferences) const;

  const std::filesystem::path& path() const { return path_; }
  // The last failure to read or write; empty when there is none.
  const std::string& error() const { return error_; }
  // The preferences' version the file is known to match.
  std::uint32_t written() const { return written_; }
  // Whether the file at path() could not be read or locked at open and no save has replaced it yet.
  bool unread() const { return unread_; }
  // Where that file was kept before a save replaced it; empty when none was.
  const std::filesystem::path& kept() const { return kept_; }

 private:
  explicit Store(std::filesystem::path path) : path_(std::move(path)) {}
  Saved fail(std::string error);

  std::filesystem::path path_;
  std::string error_;
  std::uint32_t written_ = 0;
  // The file's bytes when this store last read or wrote it (empty for no file: a readable file never
  // is; none when unknown), and the entries it then held, as the preferences keep them.
  std::optional<std::string> known_;
  std::vector<prefs::LearnedWord> base_;
  bool unread_ = false;
  std::filesystem::path kept_;
};

}  // namespace gareum::store
