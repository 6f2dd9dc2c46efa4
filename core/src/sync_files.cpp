// The sync files: snapshot and state documents, their strict readers, byte-exact writers and atomic writes.
#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <system_error>

#include "digest.h"
#include "io.h"
#include "store_file.h"
#include "store_json.h"
#include "sync.h"
#include "sync_value.h"
#include "unicode.h"

namespace gareum::sync {
namespace {

using store::json::append_number;
using store::json::append_string;
using store::json::Cursor;
using store::json::Kind;

// Turns snapshots and state into compact JSON and back, and reads the other devices' files from
// the shared folder. Reading goes in stages: a size-bounded read gives the text, which is
// tokenized and walked by a `Cursor`, and one reader per record type fills the structs. Faults
// raised as `Invalid` on the way down surface in `parse_with` as an empty result, so callers learn
// that a document is unusable but not why. Writing appends members by hand in a fixed order,
// because the snapshot digest is taken over those exact bytes.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Walks one object record: `read(index)` for each listed member, other members skipped; a listed
// member given twice, or a required one (bit i of `required`) left out, refuses the document.
template <std::size_t N, class Read>
void read_record(Cursor& cursor,
                 const std::array<std::string_view, N>& names,
                 unsigned required,
                 std::string_view what,
                 Read&& read) {
  if (!cursor.enter(Kind::object))
    cursor.expected(what);
  std::bitset<N> seen;
  std::string key;
  while (cursor.next_key(key)) {
    // A name that is not listed gives `index == N`; its value still has to be skipped so that the
    // cursor stands at the next key. Unknown members are thus tolerated, while repeated known ones
    // are not.
    std::size_t index = static_cast<std::size_t>(std::find(names.begin(), names.end(), key) - names.begin());
    if (index == N) {
      cursor.skip();
      continue;
    }
    if (seen[index])
      cursor.fail("duplicate field `" + key + "`");
    seen[index] = true;
    read(index);
  }
  for (std::size_t index = 0; index < N; ++index) {
    // The shift binds tighter than `&`, so this tests bit `index`. With 0b11 and two names, both
    // have to be present; with 0 nothing is required.
    if ((required >> index & 1u) && !seen[index])
      cursor.fail("missing field `" + std::string(names[index]) + "`");
  }
}

// `read` must consume exactly one element per call, since the loop only asks the cursor whether
// the array has ended.
template <class Read>
void read_list(Cursor& cursor, std::string_view what, Read&& read) {
  if (!cursor.enter(Kind::array))
    cursor.expected(what);
  while (!cursor.leave_array())
    read();
}

// An object of names to records; a repeated name keeps its last value.
template <class Record, class Read>
std::map<std::string, Record> read_map(Cursor& cursor, std::string_view what, Read&& read) {
  if (!cursor.enter(Kind::object))
    cursor.expected(what);
  std::map<std::string, Record> map;
  std::string name;
  // `name` is reused for each entry; the record readers keep their own key string, so it still
  // holds this entry's name when the value is stored.
  while (cursor.next_key(name))
    map.insert_or_assign(name, read());
  return map;
}

SyncWord read_word(Cursor& cursor) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "raw", "keys", "korean", "context", "korean_weight", "english_weight", "updated"};
  SyncWord word;
  // Bit 3 is the one left clear, so "context" may be absent and then stays the empty string. The
  // other six are required. Bits and `case` numbers both follow the order of `kNames`, so a new
  // member has to be added to all three alike.
  read_record(cursor, kNames, 0b1110111, "a word", [&](std::size_t field) {
    switch (field) {
      case 0:
        word.raw = cursor.string();
        break;
      case 1:
        word.keys = cursor.string();
        break;
      case 2:
        word.korean = cursor.boolean();
        break;
      case 3:
        word.context = cursor.string();
        break;
      case 4:
        word.korean_weight = cursor.number();
        break;
      case 5:
        word.english_weight = cursor.number();
        break;
      default:
        word.updated = cursor.uint64();
        break;
    }
  });
  return word;
}

Tombstone read_tombstone(Cursor& cursor) {
  static constexpr std::array<std::string_view, 2> kNames = {"key", "updated"};
  Tombstone tombstone;
  read_record(cursor, kNames, 0b11, "a removal", [&](std::size_t field) {
    if (field == 0)
      tombstone.key = cursor.string();
    else
      tombstone.updated = cursor.uint64();
  });
  return tombstone;
}

SyncSetting read_setting(Cursor& cursor) {
  static constexpr std::array<std::string_view, 2> kNames = {"value", "updated"};
  SyncSetting setting;
  // Both members are required, so a setting without its time is refused along with the whole
  // document; a default time of 0 would make it lose to nearly any dated value.
  read_record(cursor, kNames, 0b11, "a setting", [&](std::size_t field) {
    if (field == 0)
      setting.value = read_value(cursor);
    else
      setting.updated = cursor.uint64();
  });
  return setting;
}

Stamp read_stamp(Cursor& cursor) {
  static constexpr std::array<std::string_view, 2> kNames = {"fingerprint", "updated"};
  Stamp stamp;
  read_record(cursor, kNames, 0b11, "a stamp", [&](std::size_t field) {
    if (field == 0)
      stamp.fingerprint = cursor.string();
    else
      stamp.updated = cursor.uint64();
  });
  return stamp;
}

Snapshot read_snapshot_document(Cursor& cursor) {
  static constexpr std::array<std::string_view, 12> kNames = {"format",   "kind",    "device",   "label",
                                                              "platform", "written", "words",    "removed",
                                                              "keep",     "convert", "adaptive", "settings"};
  Snapshot snapshot;
  // The mask covers bits 0, 1, 2 and 5: "format", "kind", "device" and "written". Whatever else is
  // absent keeps its default, so a snapshot without "words" simply brings no words and one without
  // "adaptive" holds null.
  read_record(cursor, kNames, 0b100111, "a snapshot", [&](std::size_t field) {
    switch (field) {
      case 0:
        snapshot.format = cursor.uint32();
        break;
      case 1:
        snapshot.kind = cursor.string();
        break;
      case 2:
        snapshot.device = cursor.string();
        break;
      case 3:
        snapshot.label = cursor.string();
        break;
      case 4:
        snapshot.platform = cursor.string();
        break;
      case 5:
        snapshot.written = cursor.uint64();
        break;
      case 6:
        read_list(cursor, "a list of words", [&] { snapshot.words.push_back(read_word(cursor)); });
        break;
      case 7:
        read_list(cursor, "a list of removals", [&] { snapshot.removed.push_back(read_tombstone(cursor)); });
        break;
      case 8:
        snapshot.keep = cursor.strings();
        break;
      case 9:
        snapshot.convert = cursor.strings();
        break;
      case 10:
        snapshot.adaptive = read_value(cursor);
        break;
      default:
        // Here a repeated setting name replaces the earlier one, unlike a repeated member of the
        // snapshot itself, which refuses the file.
        snapshot.settings =
            read_map<SyncSetting>(cursor, "a map of settings", [&] { return read_setting(cursor); });
        break;
    }
  });
  return snapshot;
}

State read_state_document(Cursor& cursor) {
  static constexpr std::array<std::string_view, 4> kNames = {"words", "removed", "settings", "last_written"};
  State state;
  // Nothing is required, so `{}` is a valid, empty state. A member that is present but malformed
  // still refuses the whole document.
  read_record(cursor, kNames, 0, "a state", [&](std::size_t field) {
    switch (field) {
      case 0:
        state.words = read_map<Stamp>(cursor, "a map of stamps", [&] { return read_stamp(cursor); });
        break;
      case 1:
        read_list(cursor, "a list of removals", [&] { state.removed.push_back(read_tombstone(cursor)); });
        break;
      case 2:
        state.settings = read_map<Stamp>(cursor, "a map of stamps", [&] { return read_stamp(cursor); });
        break;
      default:
        state.last_written = cursor.string();
        break;
    }
  });
  return state;
}

// Runs a document reader over a whole text; nothing on any fault.
template <class Document, class Read>
std::optional<Document> parse_with(std::string_view text, Read&& read) {
  auto tokens = store::json::tokenize(text);
  // The string alternative is the tokenizer's error message, dropped here because callers only
  // need to know that there is no document.
  if (std::holds_alternative<std::string>(tokens))
    return std::nullopt;
  Cursor cursor(text, std::get<std::vector<store::json::Token>>(tokens));
  // Only `Invalid` is turned into an empty result; other exceptions, such as a failed allocation,
  // pass through to the caller.
  try {
    return read(cursor);
  } catch (store::json::Invalid&) {
    return std::nullopt;
  }
}

// A file's text when it is a regular file within the size limit. Its UTF-8 is checked by the reader,
// which refuses ill-formed strings and any non-ASCII byte outside them.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  store::file::Contents contents = store::file::read_bounded(path, kMaxFileBytes);
  if (contents.status != store::file::Status::ok)
    return std::nullopt;
  // The explicit move matters: a member of a local is not moved implicitly on return, so without
  // it up to 4 MiB would be copied.
  return std::move(contents.bytes);
}

void append_tombstones(std::string& out, const std::vector<Tombstone>& removed) {
  out.push_back('[');
  bool first = true;
  for (const Tombstone& tombstone : removed) {
    if (!first)
      out.push_back(',');
    first = false;
    out.append("{\"key\":");
    append_string(out, tombstone.key);
    out.append(",\"updated\":").append(std::to_string(tombstone.updated)).push_back('}');
  }
  out.push_back(']');
}

void append_texts(std::string& out, const std::vector<std::string>& list) {
  out.push_back('[');
  bool first = true;
  for (const std::string& entry : list) {
    if (!first)
      out.push_back(',');
    first = false;
    append_string(out, entry);
  }
  out.push_back(']');
}

// The map iterates in key order, so equal states give equal text however their entries were added.
void append_stamps(std::string& out, const std::map<std::string, Stamp>& stamps) {
  out.push_back('{');
  bool first = true;
  for (const auto& [name, stamp] : stamps) {
    if (!first)
      out.push_back(',');
    first = false;
    append_string(out, name);
    out.append(":{\"fingerprint\":");
    append_string(out, stamp.fingerprint);
    out.append(",\"updated\":").append(std::to_string(stamp.updated)).push_back('}');
  }
  out.push_back('}');
}

// The snapshot's text before and after the value of "written".
std::pair<std::string, std::string> snapshot_parts(const Snapshot& snapshot) {
  // The head ends right after the colon of "written" and the tail begins with a comma, so a bare
  // number between them completes the JSON. `serialize` puts the real time there and `digest` a 0.
  // Changing the order or spelling of any member changes the digest, which makes each device
  // publish its snapshot again.
  std::string head;
  head.append("{\"format\":").append(std::to_string(snapshot.format));
  head.append(",\"kind\":");
  append_string(head, snapshot.kind);
  head.append(",\"device\":");
  append_string(head, snapshot.device);
  head.append(",\"label\":");
  append_string(head, snapshot.label);
  head.append(",\"platform\":");
  append_string(head, snapshot.platform);
  head.append(",\"written\":");

  std::string tail;
  // Only a capacity estimate to spare reallocations: 10 words and 5 removals reserve 64 + 1600 +
  // 240 = 1904 bytes. Longer texts still fit, as the string grows.
  tail.reserve(64 + snapshot.words.size() * 160 + snapshot.removed.size() * 48);
  tail.append(",\"words\":[");
  bool first = true;
  for (const SyncWord& word : snapshot.words) {
    if (!first)
      tail.push_back(',');
    first = false;
    tail.append("{\"raw\":");
    append_string(tail, word.raw);
    tail.append(",\"keys\":");
    append_string(tail, word.keys);
    tail.append(",\"korean\":").append(word.korean ? "true" : "false");
    tail.append(",\"context\":");
    append_string(tail, word.context);
    tail.append(",\"korean_weight\":");
    append_number(tail, word.korean_weight);
    tail.append(",\"english_weight\":");
    append_number(tail, word.english_weight);
    tail.append(",\"updated\":").append(std::to_string(word.updated)).push_back('}');
  }
  tail.append("],\"removed\":");
  append_tombstones(tail, snapshot.removed);
  tail.append(",\"keep\":");
  append_texts(tail, snapshot.keep);
  tail.append(",\"convert\":");
  append_texts(tail, snapshot.convert);
  tail.append(",\"adaptive\":");
  append_value(tail, snapshot.adaptive);
  tail.append(",\"settings\":{");
  // The flag is shared with the word loop above and has to be reset, or the first setting would be
  // preceded by a comma.
  first = true;
  for (const auto& [name, setting] : snapshot.settings) {
    if (!first)
      tail.push_back(',');
    first = false;
    append_string(tail, name);
    tail.append(":{\"value\":");
    append_value(tail, setting.value);
    tail.append(",\"updated\":").append(std::to_string(setting.updated)).push_back('}');
  }
  tail.append("}}");
  return {std::move(head), std::move(tail)};
}

}  // namespace

std::string word_key(std::string_view raw, std::string_view keys, std::string_view context) {
  std::string key;
  key.reserve(raw.size() + keys.size() + context.size() + 2);
  key.append(raw).append(1, '\x01').append(keys).append(1, '\x01').append(context);
  return key;
}

std::string word_fingerprint(bool korean, double korean_weight, double english_weight) {
  std::string out(korean ? "k" : "e");
  // Rounding to four decimals hides tiny differences: 1.5 and 1.50001 both give "1.5000", so such
  // a word keeps its old time in `date_local_words` instead of being dated as changed.
  for (double weight : {korean_weight, english_weight}) {
    // The largest double has 309 digits before the point; with a sign, the point and four decimals
    // that makes 315 characters, so the conversion cannot run out of room and `result.ec` needs no
    // check.
    char buffer[400];  // fixed notation of the largest double
    auto result = std::to_chars(std::begin(buffer), std::end(buffer), weight, std::chars_format::fixed, 4);
    out.push_back('|');
    out.append(buffer, result.ptr);
  }
  return out;
}

// `run` builds a file name from the id, so the fixed length and alphabet also keep separators and
// dots out of that name.
bool valid_device_id(std::string_view device) {
  return device.size() == kDeviceIdDigits && std::all_of(device.begin(), device.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string serialize(const Snapshot& snapshot) {
  auto [head, tail] = snapshot_parts(snapshot);
  return head.append(std::to_string(snapshot.written)).append(tail);
}

std::string digest(const Snapshot& snapshot) {
  // Two snapshots that differ only in "written" share a digest, so `run` can leave the shared file
  // alone when nothing but the clock has moved.
  auto [head, tail] = snapshot_parts(snapshot);
  // In `digest::`, lookup before the `::` ignores functions, so this names the hashing namespace
  // and not the function being defined.
  return digest::sha256_hex(head.append("0").append(tail));
}

std::string serialize(const State& state) {
  std::string out;
  out.reserve(64 + state.words.size() * 120 + state.removed.size() * 48);
  out.append("{\"words\":");
  append_stamps(out, state.words);
  out.append(",\"removed\":");
  append_tombstones(out, state.removed);
  out.append(",\"settings\":");
  append_stamps(out, state.settings);
  out.append(",\"last_written\":");
  append_string(out, state.last_written);
  out.push_back('}');
  return out;
}

std::optional<Snapshot> parse_snapshot(std::string_view text) {
  auto snapshot = parse_with<Snapshot>(store::json::skip_byte_order_marks(text), read_snapshot_document);
  // The reader only checks shape, so meaning is checked here: a foreign kind, another format
  // number or an empty device id makes the document unusable.
  if (!snapshot || snapshot->kind != kKind || snapshot->format != kFormat || snapshot->device.empty())
    return std::nullopt;
  for (const SyncWord& word : snapshot->words) {
    // Infinity has to be stopped here, because the merge's `storable` only asks for weights of at
    // least 0, which infinity satisfies.
    if (!std::isfinite(word.korean_weight) || !std::isfinite(word.english_weight))
      return std::nullopt;
  }
  return snapshot;
}

std::optional<Snapshot> read_snapshot(const std::filesystem::path& path) {
  auto text = read_text(path);
  if (!text)
    return std::nullopt;
  return parse_snapshot(*text);
}

Peers read_peers(const std::filesystem::path& folder, std::string_view device) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // A folder that cannot be opened yields no names and so no peers, without an error. If listing
  // fails midway, the names gathered so far are still used.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    names.push_back(entries->path().filename().string());
  // Directory order is unspecified, yet it would matter: the merge keeps the earlier peer's word
  // or setting when times are equal, and list entries are appended in peer order.
  std::sort(names.begin(), names.end());

  const std::string own = std::string(device) + ".json";
  Peers peers;
  for (const std::string& name : names) {
    // Entries dropped here are not counted as skipped. The name test alone would miss a copy of
    // this device's file under another name, which is why the device inside the snapshot is
    // compared further down.
    if (!unicode::valid_utf8(name) || !name.ends_with(".json") || name.starts_with('.') || name == own)
      continue;
    auto snapshot = read_snapshot(folder / name);
    if (!snapshot)
      ++peers.skipped;
    else if (snapshot->device != device)
      peers.snapshots.push_back(std::move(*snapshot));
  }
  return peers;
}

std::optional<State> parse_state(std::string_view text) {
  // The library would skip a byte-order mark, which the state file never carries.
  if (text.starts_with(kByteOrderMark))
    return std::nullopt;
  return parse_with<State>(text, read_state_document);
}

State load_state(const std::filesystem::path& path) {
  auto text = read_text(path);
  // A missing, oversized or malformed file all give the empty state. The next run then dates each
  // local word as new and infers no removals, since those come from stamps.
  if (!text)
    return {};
  return parse_state(*text).value_or(State{});
}

std::optional<std::string> store_state(const std::filesystem::path& path, const State& state) {
  return write_atomic(path, serialize(state));
}

std::optional<std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes) {
  // The parent folder comes first, because the temporary file is created before the target is
  // replaced and needs a place to live.
  if (auto error = store::file::make_parent(path))
    return "dir: " + *error;
  if (auto failed = io::replace(path, bytes))
    return "write: " + failed->describe();
  return std::nullopt;
}

}  // namespace gareum::sync
