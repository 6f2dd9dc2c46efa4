// The phrase store's content: entries, the library file format, and the state a tool keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace gareum_assist {

// The strict reader and the compact writer the tool's files and lines are made with.
namespace json = gareum::json;

constexpr std::size_t kMaxEntries = 512;
constexpr std::uint32_t kMaxCopies = 65535;
constexpr std::uint64_t kMaxDay = 3650000;
constexpr std::size_t kMaxFileBytes = 1048576;

struct Entry {
  std::string id;
  std::string text;
  std::uint32_t copies = 0;
  std::uint64_t last_copied_day = 0;

  bool operator==(const Entry&) const = default;
};

struct Library {
  std::uint32_t schema_version = 1;
  bool enabled = false;
  std::vector<Entry> entries;

  bool operator==(const Library&) const = default;
};

// The entry as it was before the last "copied", and the id that reverts it.
struct UndoRecord {
  std::string undo_id;
  Entry entry;
};

struct State {
  Library library;
  std::string session_id;
  std::uint64_t use_counter = 0;
  std::optional<UndoRecord> undo;
};

// The decimal process id, "-", and nanoseconds since 1970 (0 before it).
std::string session_id();

// A fresh state (no file yet): switched off, no entries, a new session id.
State fresh_state();

// Parses and validates a store file; nothing when it is unreadable or invalid in any way.
std::optional<Library> read_library(std::string_view bytes);

// The written form: compact JSON, keys in table order, no line break at the end.
std::string write_library(const Library& library);
// Appends a list of entries as the store and the replies both write them.
void append_entries(std::string& out, const std::vector<Entry>& entries);

}  // namespace gareum_assist
