// The learning file: its strict reader, byte-exact writer, lock file and atomic replacement.
#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "store_file.h"
#include "store_json.h"
#include "unicode.h"

namespace gareum::store {
namespace {

using json::Cursor;
using json::Kind;

constexpr std::size_t kEntryFields = 7;

// The spellings each entry field is read under, in field order; the first is the written one.
constexpr std::string_view kEntryKeys[kEntryFields][3] = {
    {"Raw", "raw", ""},
    {"Keys", "keys", ""},
    {"Korean", "korean", ""},
    {"Sequence", "sequence", ""},
    {"Context", "context", ""},
    {"KoreanWeight", "koreanWeight", "koreanweight"},
    {"EnglishWeight", "englishWeight", "englishweight"},
};

std::optional<std::size_t> entry_field(std::string_view key) {
  for (std::size_t field = 0; field < kEntryFields; ++field)
    for (std::string_view form : kEntryKeys[field])
      if (!form.empty() && form == key)
        return field;
  return std::nullopt;
}

void read_entry_field(Cursor& cursor, std::size_t field, Entry& entry) {
  switch (field) {
    case 0:
      entry.raw = cursor.string_or_null();
      break;
    case 1:
      entry.keys = cursor.string_or_null();
      break;
    case 2:
      entry.korean = cursor.boolean();
      break;
    case 3:
      entry.sequence = cursor.int64();
      break;
    case 4:
      entry.context = cursor.string_or_null();
      break;
    case 5:
      entry.korean_weight = cursor.number();
      break;
    default:
      entry.english_weight = cursor.number();
      break;
  }
}

Entry read_entry(Cursor& cursor) {
  Entry entry;
  if (cursor.enter(Kind::object)) {
    bool seen[kEntryFields] = {};
    std::string key;
    while (cursor.next_key(key)) {
      auto field = entry_field(key);
      if (!field) {
        cursor.skip();
        continue;
      }
      if (seen[*field])
        cursor.fail("duplicate field `" + std::string(kEntryKeys[*field][0]) + "`");
      seen[*field] = true;
      read_entry_field(cursor, *field, entry);
    }
    return entry;
  }
  if (cursor.enter(Kind::array)) {
    for (std::size_t field = 0; !cursor.leave_array(); ++field) {
      if (field == kEntryFields)
        cursor.fail("invalid length, expected at most 7 values in an entry");
      read_entry_field(cursor, field, entry);
    }
    return entry;
  }
  cursor.expected("an entry");
}

std::vector<Entry> read_entries(Cursor& cursor) {
  std::vector<Entry> entries;
  if (cursor.enter(Kind::null))
    return entries;
  if (!cursor.enter(Kind::array))
    cursor.expected("a list of entries");
  while (!cursor.leave_array())
    entries.push_back(read_entry(cursor));
  return entries;
}

}  // namespace

Document read_document(Cursor& cursor) {
  Document document;
  if (cursor.enter(Kind::object)) {
    bool has_format = false;
    bool has_entries = false;
    std::string key;
    while (cursor.next_key(key)) {
      if (key == "Format" || key == "format") {
        if (has_format)
          cursor.fail("duplicate field `Format`");
        has_format = true;
        document.format = cursor.int32();
      } else if (key == "Entries" || key == "entries") {
        if (has_entries)
          cursor.fail("duplicate field `Entries`");
        has_entries = true;
        document.entries = read_entries(cursor);
      } else {
        cursor.skip();
      }
    }
    if (!has_format)
      cursor.fail("missing field `Format`");
    return document;
  }
  if (cursor.enter(Kind::array)) {
    if (cursor.leave_array())
      cursor.fail("invalid length 0, expected a format and entries");
    document.format = cursor.int32();
    if (!cursor.leave_array()) {
      document.entries = read_entries(cursor);
      if (!cursor.leave_array())
        cursor.fail("invalid length, expected at most 2 values in a document");
    }
    return document;
  }
  cursor.expected("a document");
}

namespace {

// The compact text of a document.
template <class Record>
std::string serialize_entries(std::int32_t format, const std::vector<Record>& entries) {
  std::string out;
  out.reserve(32 + entries.size() * 200);
  out.append("{\"Format\":").append(std::to_string(format)).append(",\"Entries\":[");
  bool first = true;
  for (const Record& entry : entries) {
    if (!first)
      out.push_back(',');
    first = false;
    out.append("{\"Raw\":");
    json::append_string(out, entry.raw);
    out.append(",\"Keys\":");
    json::append_string(out, entry.keys);
    out.append(",\"Korean\":").append(entry.korean ? "true" : "false");
    out.append(",\"Sequence\":").append(std::to_string(entry.sequence));
    out.append(",\"Context\":");
    json::append_string(out, entry.context);
    out.append(",\"KoreanWeight\":");
    json::append_number(out, entry.korean_weight);
    out.append(",\"EnglishWeight\":");
    json::append_number(out, entry.english_weight);
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

}  // namespace

std::variant<Document, std::string> parse_document(std::string_view text) {
  text = json::skip_byte_order_marks(text);
  auto tokens = json::tokenize(text);
  if (auto* error = std::get_if<std::string>(&tokens))
    return std::move(*error);
  Cursor cursor(text, std::get<std::vector<json::Token>>(tokens));
  try {
    return read_document(cursor);
  } catch (json::Invalid& invalid) {
    return std::move(invalid.description);
  }
}

std::string serialize(const Document& document) {
  return serialize_entries(document.format, document.entries);
}

std::string serialize(const std::vector<prefs::LearnedWord>& words) {
  return serialize_entries(kFormat, words);
}

Document document_of(const std::vector<prefs::LearnedWord>& words) {
  return Document{kFormat, words};
}

std::variant<Lock, std::string> lock(const std::filesystem::path& path) {
  if (auto error = file::make_parent(path))
    return std::move(*error);
  const std::filesystem::path lock_path = file::with_suffix(path, ".lock");
  int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0)
    return file::describe(errno);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR)
      continue;
    int error = errno;
    ::close(fd);
    return file::describe(error);
  }
  return Lock(fd);
}

std::variant<NoFile, std::vector<prefs::LearnedWord>, std::string> read(const std::filesystem::path& path) {
  file::Contents contents = file::read_bounded(path, kMaxFileBytes);
  switch (contents.status) {
    case file::Status::missing:
      return NoFile{};
    case file::Status::too_large:
      return std::string("file larger than 512 KB");
    case file::Status::failed:
      return "read: " + contents.error;
    case file::Status::ok:
      break;
  }
  if (!unicode::valid_utf8(contents.bytes))
    return std::string("read: stream did not contain valid UTF-8");

  auto parsed = parse_document(contents.bytes);
  if (auto* error = std::get_if<std::string>(&parsed))
    return "parse: " + *error;
  const Document& document = std::get<Document>(parsed);
  if (document.format != 1 && document.format != 2)
    return "unknown format " + std::to_string(document.format);

  std::vector<prefs::LearnedWord> words;
  words.reserve(document.entries.size());
  for (const Entry& entry : document.entries)
    words.push_back(entry);
  return words;
}

Store Store::open(std::filesystem::path path, prefs::WordPreferences& preferences) {
  Store store(std::move(path));
  std::variant<NoFile, std::vector<prefs::LearnedWord>, std::string> result = NoFile{};
  {
    auto locked = lock(store.path_);
    if (auto* error = std::get_if<std::string>(&locked)) {
      result = "lock: " + *error;
    } else {
      result = read(store.path_);
    }
  }  // the file lock ends before the preferences' mutex is taken

  if (auto* error = std::get_if<std::string>(&result)) {
    store.error_ = std::move(*error);
    store.unread_ = true;
  } else if (auto* words = std::get_if<std::vector<prefs::LearnedWord>>(&result)) {
    preferences.restore(*words);
  }
  store.written_ = preferences.version();
  return store;
}

Saved Store::fail(std::string error) {
  error_ = error;
  return Saved{Saved::Status::failed, std::move(error)};
}

Saved Store::flush(const prefs::WordPreferences& preferences) {
  prefs::Export exported = preferences.export_();
  if (exported.version == written_)
    return Saved{Saved::Status::unchanged, {}};
  std::string text = serialize(exported.words);

  auto locked = lock(path_);
  if (auto* error = std::get_if<std::string>(&locked))
    return fail("lock: " + *error);
  if (unread_) {
    // The file was never read: its bytes must survive this save.
    file::Kept kept = file::keep_aside(path_);
    if (!kept.error.empty())
      return fail("write: " + kept.error);
    if (!kept.path.empty())
      kept_ = std::move(kept.path);
    unread_ = false;
  }
  if (auto error = file::replace(path_, text))
    return fail("write: " + *error);

  written_ = exported.version;
  error_.clear();
  return Saved{Saved::Status::written, {}};
}

bool Store::is_dirty(const prefs::WordPreferences& preferences) const {
  return preferences.version() != written_;
}

}  // namespace gareum::store
