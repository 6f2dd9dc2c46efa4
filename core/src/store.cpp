// The learning file: its strict reader, byte-exact writer, lock file and atomic replacement.
#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "io.h"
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
  int fd = io::open_lock(file::with_suffix(path, ".lock"));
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

namespace {

// The file as one read under the lock found it.
struct Found {
  std::variant<NoFile, std::vector<prefs::LearnedWord>, std::string> result = NoFile{};
  std::string bytes;  // those read; empty when there was no file or it could not be read
};

Found interpret(file::Contents contents) {
  switch (contents.status) {
    case file::Status::missing:
      return {};
    case file::Status::too_large:
      return {std::string("file larger than 512 KB"), {}};
    case file::Status::failed:
      return {"read: " + contents.error, {}};
    case file::Status::ok:
      break;
  }
  if (!unicode::valid_utf8(contents.bytes))
    return {std::string("read: stream did not contain valid UTF-8"), {}};

  auto parsed = parse_document(contents.bytes);
  if (auto* error = std::get_if<std::string>(&parsed))
    return {"parse: " + *error, {}};
  const Document& document = std::get<Document>(parsed);
  if (document.format != 1 && document.format != 2)
    return {"unknown format " + std::to_string(document.format), {}};
  return {document.entries, std::move(contents.bytes)};
}

Found load(const std::filesystem::path& path) {
  return interpret(file::read_bounded(path, kMaxFileBytes));
}

// The entries as restore would keep them: normalised, valid, the newest 1024, oldest first.
std::vector<prefs::LearnedWord> as_restored(const std::vector<prefs::LearnedWord>& words) {
  prefs::WordPreferences scratch;
  scratch.restore(words);
  return scratch.export_().words;
}

std::string key_of(const prefs::LearnedWord& word) {
  return prefs::entry_key(word.raw, word.keys, word.context);
}

// Whether two entries hold the same choice, whatever their recency stamps.
bool same_choice(const prefs::LearnedWord& a, const prefs::LearnedWord& b) {
  return a.korean == b.korean && a.korean_weight == b.korean_weight && a.english_weight == b.english_weight;
}

using ByKey = std::unordered_map<std::string, const prefs::LearnedWord*>;

ByKey by_key(const std::vector<prefs::LearnedWord>& words) {
  ByKey map;
  for (const prefs::LearnedWord& word : words)
    map[key_of(word)] = &word;
  return map;
}

// Three-way merge of the file's entries as another process left them (`theirs`) into this process's
// (`ours`), both descended from `base`: each side's additions, changes and removals are kept, and where
// both touched an entry this process's version wins. Ours come first in their order, then what is
// taken from theirs, as the newest; stamps are renumbered and the oldest cut beyond 1024.
std::vector<prefs::LearnedWord> merge(const std::vector<prefs::LearnedWord>& base,
                                      const std::vector<prefs::LearnedWord>& ours,
                                      const std::vector<prefs::LearnedWord>& theirs) {
  const ByKey base_keys = by_key(base);
  const ByKey our_keys = by_key(ours);
  const ByKey their_keys = by_key(theirs);
  auto untouched_by_us = [&](const std::string& key, const prefs::LearnedWord& word) {
    auto found = base_keys.find(key);
    return found != base_keys.end() && same_choice(*found->second, word);
  };

  std::vector<prefs::LearnedWord> merged;
  merged.reserve(ours.size() + theirs.size());
  for (const prefs::LearnedWord& word : ours) {
    std::string key = key_of(word);
    // An entry only they changed comes from their side below; one they removed goes.
    if (untouched_by_us(key, word) &&
        (!their_keys.contains(key) || !same_choice(*their_keys.at(key), *base_keys.at(key))))
      continue;
    merged.push_back(word);
  }
  for (const prefs::LearnedWord& word : theirs) {
    std::string key = key_of(word);
    auto our = our_keys.find(key);
    bool added = our == our_keys.end() && !base_keys.contains(key);
    bool changed =
        our != our_keys.end() && untouched_by_us(key, *our->second) && !same_choice(word, *base_keys.at(key));
    if (added || changed)
      merged.push_back(word);
  }
  if (merged.size() > prefs::kMaxWords)
    merged.erase(merged.begin(), merged.end() - static_cast<std::ptrdiff_t>(prefs::kMaxWords));
  std::int64_t sequence = 0;
  for (prefs::LearnedWord& word : merged)
    word.sequence = ++sequence;
  return merged;
}

}  // namespace

std::variant<NoFile, std::vector<prefs::LearnedWord>, std::string> read(const std::filesystem::path& path) {
  return load(path).result;
}

Store Store::open(std::filesystem::path path, prefs::WordPreferences& preferences) {
  Store store(std::move(path));
  Found found;
  {
    auto locked = lock(store.path_);
    if (auto* error = std::get_if<std::string>(&locked))
      found.result = "lock: " + *error;
    else
      found = load(store.path_);
  }  // the file lock ends before the preferences' mutex is taken

  if (auto* error = std::get_if<std::string>(&found.result)) {
    store.error_ = std::move(*error);
    store.unread_ = true;
    store.known_.reset();
  } else if (auto* words = std::get_if<std::vector<prefs::LearnedWord>>(&found.result)) {
    preferences.restore(*words);
    store.base_ = as_restored(*words);
    store.known_ = std::move(found.bytes);
  } else {
    store.known_ = "";
  }
  store.written_ = preferences.version();
  return store;
}

Saved Store::fail(std::string error) {
  error_ = error;
  return Saved{Saved::Status::failed, std::move(error)};
}

Saved Store::flush(prefs::WordPreferences& preferences) {
  prefs::Export exported = preferences.export_();
  if (exported.version == written_)
    return Saved{Saved::Status::unchanged, {}};

  std::vector<prefs::LearnedWord> merged;
  bool merging = false;
  std::string text;
  {
    auto locked = lock(path_);
    if (auto* error = std::get_if<std::string>(&locked))
      return fail("lock: " + *error);
    // Every writer of this file holds the lock: any temporary file beside it is a crash's leftover.
    io::remove_stale_temporaries(path_);

    // The very bytes this store last read or wrote: no other process saved since, nothing to read in.
    file::Contents contents = file::read_bounded(path_, kMaxFileBytes);
    const bool ours = known_ && ((contents.status == file::Status::ok && contents.bytes == *known_) ||
                                 (contents.status == file::Status::missing && known_->empty()));
    Found found = ours ? Found{} : interpret(std::move(contents));
    if (!ours && std::holds_alternative<std::string>(found.result)) {
      // The file cannot be read: its bytes must survive this save.
      file::Kept kept = file::keep_aside(path_);
      if (!kept.error.empty())
        return fail("write: " + kept.error);
      if (!kept.path.empty())
        kept_ = std::move(kept.path);
    } else if (!ours && (!known_ || found.bytes != *known_)) {
      // Another process saved (or removed) the file since this one last read or wrote it.
      auto* words = std::get_if<std::vector<prefs::LearnedWord>>(&found.result);
      merged = merge(base_, exported.words, words ? as_restored(*words) : std::vector<prefs::LearnedWord>{});
      // Nothing taken from their side: the preferences stay as they are, undo history included.
      merging = !std::equal(merged.begin(), merged.end(), exported.words.begin(), exported.words.end(),
                            [](const prefs::LearnedWord& a, const prefs::LearnedWord& b) {
                              return key_of(a) == key_of(b) && same_choice(a, b);
                            });
    }
    text = serialize(merging ? merged : exported.words);
    if (auto failed = io::replace(path_, text))
      return fail("write: " + failed->describe());
  }  // the file lock ends before the preferences' mutex is taken again
  unread_ = false;
  error_.clear();
  known_ = std::move(text);

  if (!merging) {
    base_ = std::move(exported.words);
    written_ = exported.version;
    return Saved{Saved::Status::written, {}};
  }
  prefs::PreparedLearning prepared = prefs::PreparedLearning::new_(merged);
  if (preferences.try_install_snapshot(exported.version, prepared) == prefs::InstallStatus::Installed) {
    base_ = std::move(merged);
    written_ = exported.version + 1;  // the install's own step
  } else {
    // Learning went on meanwhile: the file holds the merge, the preferences do not. The next save
    // merges the file again, from what this one started with, and stays due until then.
    base_ = std::move(exported.words);
    known_.reset();
  }
  return Saved{Saved::Status::written, {}};
}

bool Store::is_dirty(const prefs::WordPreferences& preferences) const {
  return preferences.version() != written_;
}

}  // namespace gareum::store
