// The store file format: a strict reader on nlohmann's SAX interface and the compact writer.
#include "library.h"

#include <time.h>
#include <unistd.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "json.h"
#include "text.h"

namespace gareum_assist {
namespace {

using Json = nlohmann::json;

// Accepts exactly
// {"schema_version":u32,"enabled":bool,"entries":[{"id","text","copies","last_copied_day"}...]} with every
// key once, in any order.
class LibraryReader {
 public:
  enum class Key { none, schema_version, enabled, entries, id, text, copies, last_copied_day };

  // In nlohmann's SAX interface a false return stops the parse, so each handler refuses input
  // simply by returning false.
  bool null() { return false; }
  bool boolean(bool value) {
    if (place_ != Place::top || key_ != Key::enabled)
      return false;
    library.enabled = value;
    return true;
  }
  // The parser reports negative integers here and the others through number_unsigned, so this
  // refuses every negative number.
  bool number_integer(Json::number_integer_t) { return false; }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (place_ == Place::top && key_ == Key::schema_version) {
      // Checked before narrowing: 4294967297 would otherwise become 1 and pass as a valid version.
      if (value > std::numeric_limits<std::uint32_t>::max())
        return false;
      library.schema_version = static_cast<std::uint32_t>(value);
      return true;
    }
    if (place_ == Place::entry && key_ == Key::copies) {
      if (value > std::numeric_limits<std::uint32_t>::max())
        return false;
      entry_.copies = static_cast<std::uint32_t>(value);
      return true;
    }
    if (place_ == Place::entry && key_ == Key::last_copied_day) {
      // Taken at full width; valid checks it against kMaxDay afterwards.
      entry_.last_copied_day = value;
      return true;
    }
    return false;
  }
  // Refuses even whole values written as 1.0 or 1e3.
  bool number_float(Json::number_float_t, const Json::string_t&) { return false; }
  bool string(Json::string_t& value) {
    if (place_ != Place::entry)
      return false;
    if (key_ == Key::id) {
      entry_.id = std::move(value);
    } else if (key_ == Key::text) {
      entry_.text = std::move(value);
    } else {
      return false;
    }
    return true;
  }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    if (place_ == Place::start) {
      place_ = Place::top;
      seen_ = 0;
      return true;
    }
    if (place_ == Place::entries) {
      // Checked before the entry opens, so the vector never grows past kMaxEntries.
      if (library.entries.size() >= kMaxEntries)
        return false;
      place_ = Place::entry;
      // end_object moved the previous entry out, so both the entry and its key mask start afresh.
      entry_ = Entry{};
      entry_seen_ = 0;
      return true;
    }
    return false;
  }
  bool key(Json::string_t& name) {
    if (place_ == Place::top)
      return take(
          name,
          {{"schema_version", Key::schema_version}, {"enabled", Key::enabled}, {"entries", Key::entries}},
          seen_);
    if (place_ == Place::entry)
      return take(name,
                  {{"id", Key::id},
                   {"text", Key::text},
                   {"copies", Key::copies},
                   {"last_copied_day", Key::last_copied_day}},
                  entry_seen_);
    return false;
  }
  bool end_object() {
    if (place_ == Place::entry) {
      // One bit per key in the order given to take: without "copies" the mask is 0b1011 and the
      // entry is refused. A new key needs a wider mask here.
      if (entry_seen_ != 0b1111)
        return false;
      library.entries.push_back(std::move(entry_));
      place_ = Place::entries;
      return true;
    }
    if (place_ == Place::top) {
      if (seen_ != 0b111)
        return false;
      place_ = Place::done;
      return true;
    }
    return false;
  }
  bool start_array(std::size_t) {
    // An array is accepted only as the value of "entries", which also rules out nested arrays.
    if (place_ != Place::top || key_ != Key::entries)
      return false;
    place_ = Place::entries;
    return true;
  }
  bool end_array() {
    if (place_ != Place::entries)
      return false;
    place_ = Place::top;
    key_ = Key::none;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // True only once the top object has closed with all three keys seen.
  bool complete() const { return place_ == Place::done; }

  Library library;

 private:
  // A good file moves from start to top, into entries, to entry and back for each element, then to
  // top and done.
  enum class Place { start, top, entries, entry, done };

  struct Name {
    std::string_view text;
    Key key;
  };

  // The position of a name in the list is its bit: "text" comes second and sets 0b10, so a second
  // "text" in the same entry finds the bit set and fails. Unknown names fail after the loop.
  bool take(const std::string& name, std::initializer_list<Name> names, unsigned& seen) {
    unsigned bit = 1;
    for (const Name& candidate : names) {
      if (candidate.text == name) {
        if (seen & bit)
          return false;
        seen |= bit;
        key_ = candidate.key;
        return true;
      }
      bit <<= 1;
    }
    return false;
  }

  Place place_ = Place::start;
  Key key_ = Key::none;
  unsigned seen_ = 0;
  unsigned entry_seen_ = 0;
  Entry entry_;
};

// Checks the meaning of values whose shape the reader has already accepted.
bool valid(const Library& library) {
  if (library.schema_version != 1)
    return false;
  if (library.entries.size() > kMaxEntries)
    return false;
  // Holds views of the ids inside the library, which must stay unchanged while the set is in use.
  std::unordered_set<std::string_view> ids;
  for (const Entry& entry : library.entries) {
    auto normalized = normalize(entry.text);
    // Text must already be in normalized form, since add derives ids from that form and would not
    // find such an entry again.
    if (!normalized || *normalized != entry.text)
      return false;
    if (entry.id != phrase_id(entry.text))
      return false;
    // insert reports false for an id already present. As ids follow from the text, this refuses
    // repeated phrases too.
    if (!ids.insert(entry.id).second)
      return false;
    if (entry.copies > kMaxCopies || entry.last_copied_day > kMaxDay)
      return false;
  }
  return true;
}

}  // namespace

// Joins process id and clock: process 4321 at 1.5 seconds after the epoch gives "4321-1500000000".
// copied appends its counter to this to form undo ids.
std::string session_id() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t nanoseconds = 0;
  // A clock set before 1970 gives negative seconds, which the cast would turn into a huge number;
  // zero is used instead.
  if (now.tv_sec >= 0) {
    nanoseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
  }
  return std::to_string(getpid()) + "-" + std::to_string(nanoseconds);
}

State fresh_state() {
  State state;
  state.session_id = session_id();
  return state;
}

std::optional<Library> read_library(std::string_view bytes) {
  // Oversized input is turned away before any parsing.
  if (bytes.size() > kMaxFileBytes)
    return std::nullopt;
  LibraryReader reader;
  if (!gareum::json::read_events(bytes, reader, gareum::json::ByteOrderMark::skip) || !reader.complete()) {
    return std::nullopt;
  }
  if (!valid(reader.library))
    return std::nullopt;
  // The move is needed because a member of a local object is not moved implicitly on return.
  return std::move(reader.library);
}

std::string write_library(const Library& library) {
  std::string out = "{";
  json::append_key(out, "schema_version", true);
  json::append_integer(out, library.schema_version);
  json::append_key(out, "enabled");
  out += library.enabled ? "true" : "false";
  json::append_key(out, "entries");
  append_entries(out, library.entries);
  out.push_back('}');
  return out;
}

void append_entries(std::string& out, const std::vector<Entry>& entries) {
  out.push_back('[');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // The comma goes before every element but the first, so an empty list gives "[]".
    if (i > 0)
      out.push_back(',');
    out.push_back('{');
    json::append_key(out, "id", true);
    json::append_string(out, entry.id);
    json::append_key(out, "text");
    json::append_string(out, entry.text);
    json::append_key(out, "copies");
    json::append_integer(out, entry.copies);
    json::append_key(out, "last_copied_day");
    json::append_integer(out, entry.last_copied_day);
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace gareum_assist
