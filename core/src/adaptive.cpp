// Per-application adaptation: fading correction counts, their bias, merging, and adaptive.json.
#include "adaptive.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "io.h"
#include "store_file.h"
#include "store_json.h"
#include "unicode.h"

namespace gareum::adaptive {
namespace {

using store::json::Cursor;
using store::json::Kind;

// A count loses half its weight every 30 days: 8 corrections are worth 4 after 30 days and 2 after
// 60.
constexpr double kHalfLifeDays = 30.0;
// Scales the difference of the logarithms. With no English corrections, the limit of 1 is reached
// at a Korean count of about 11.2, since 0.4 × ln(12.2) is about 1.
constexpr double kBiasScale = 0.4;
// Differences up to this size in a merge are taken for rounding from the fading, not for new
// information.
constexpr double kMergeTolerance = 1e-9;

// The identifier without surrounding Unicode white space.
std::string_view trim(std::string_view text) {
  // Starting with `start` at the end and `end` at 0 makes text of white space alone fall through
  // to the empty view. The result points into `text`, so it lives no longer than the argument.
  std::size_t start = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    char32_t c = unicode::next(text, pos);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) {
      start = std::min(start, at);
      end = pos;
    }
  }
  return start < end ? text.substr(start, end - start) : std::string_view();
}

// Accepts an object with all three fields in any order, or an array in the order korean, english,
// day. A defect leaves by way of `fail` or `expected`, which throw the exception that `decode`
// turns into a message, so half-read counts never reach a caller.
AppCounts read_counts(Cursor& cursor) {
  AppCounts counts;
  if (cursor.enter(Kind::object)) {
    bool seen[3] = {};
    std::string key;
    while (cursor.next_key(key)) {
      // Maps the name to its place in `seen`; 3 stands for an unknown name and is refused before
      // it could index past the array.
      std::size_t field = key == "korean" ? 0 : key == "english" ? 1 : key == "day" ? 2 : 3;
      if (field == 3)
        cursor.fail("unknown field, expected `korean`, `english` or `day`");
      if (seen[field])
        cursor.fail("duplicate field `" + key + "`");
      seen[field] = true;
      if (field == 0)
        counts.korean = cursor.number();
      else if (field == 1)
        counts.english = cursor.number();
      else
        counts.day = cursor.uint64();
    }
    if (!seen[0])
      cursor.fail("missing field `korean`");
    if (!seen[1])
      cursor.fail("missing field `english`");
    if (!seen[2])
      cursor.fail("missing field `day`");
    return counts;
  }
  if (cursor.enter(Kind::array)) {
    const char* missing = "invalid length, expected korean, english and day";
    // `leave_array` tells whether the array ends here. Before a value an end means too few values;
    // after the third a missing end means too many.
    if (cursor.leave_array())
      cursor.fail(missing);
    counts.korean = cursor.number();
    if (cursor.leave_array())
      cursor.fail(missing);
    counts.english = cursor.number();
    if (cursor.leave_array())
      cursor.fail(missing);
    counts.day = cursor.uint64();
    if (!cursor.leave_array())
      cursor.fail("invalid length, expected at most 3 values in counts");
    return counts;
  }
  cursor.expected("counts");
}

// The number of applications is not limited here; `decode` checks it once the whole map is read.
std::map<std::string, AppCounts, std::less<>> read_apps(Cursor& cursor) {
  if (!cursor.enter(Kind::object))
    cursor.expected("a map of applications");
  std::map<std::string, AppCounts, std::less<>> apps;
  std::string name;
  while (cursor.next_key(name))
    apps.insert_or_assign(name, read_counts(cursor));  // a repeated identifier keeps the last value
  return apps;
}

// Holds the values as read, before the schema, the number of applications and the weights are
// checked.
struct Decoded {
  std::uint32_t schema_version = 0;
  std::map<std::string, AppCounts, std::less<>> apps;
};

// Takes the same two forms as the counts, object or array, and both fields are required. The
// schema number is only read here; `decode` compares it.
Decoded read_adaptation(Cursor& cursor) {
  Decoded decoded;
  if (cursor.enter(Kind::object)) {
    bool has_schema = false;
    bool has_apps = false;
    std::string key;
    while (cursor.next_key(key)) {
      if (key == "schema_version") {
        if (has_schema)
          cursor.fail("duplicate field `schema_version`");
        has_schema = true;
        decoded.schema_version = cursor.uint32();
      } else if (key == "apps") {
        if (has_apps)
          cursor.fail("duplicate field `apps`");
        has_apps = true;
        decoded.apps = read_apps(cursor);
      } else {
        cursor.fail("unknown field, expected `schema_version` or `apps`");
      }
    }
    if (!has_schema)
      cursor.fail("missing field `schema_version`");
    if (!has_apps)
      cursor.fail("missing field `apps`");
    return decoded;
  }
  if (cursor.enter(Kind::array)) {
    const char* missing = "invalid length, expected a schema version and applications";
    if (cursor.leave_array())
      cursor.fail(missing);
    decoded.schema_version = cursor.uint32();
    if (cursor.leave_array())
      cursor.fail(missing);
    decoded.apps = read_apps(cursor);
    if (!cursor.leave_array())
      cursor.fail("invalid length, expected at most 2 values");
    return decoded;
  }
  cursor.expected("an adaptation");
}

bool valid_weight(double weight) {
  // Refuses NaN, both infinities and negative numbers, and accepts zero. A NaN must not get in,
  // because every comparison with it is false.
  return std::isfinite(weight) && !(weight < 0.0);
}

}  // namespace

AppCounts AppCounts::decayed(std::uint64_t today) const {
  // Covers a clock that was set back, and keeps the unsigned subtraction below from wrapping
  // around to a huge age.
  if (today <= day)
    return *this;
  double factor = std::exp2(-static_cast<double>(today - day) / kHalfLifeDays);
  // The copy keeps the old `day`, so fading it again would count the same days twice. Callers that
  // store the result set the day to today.
  return AppCounts{korean * factor, english * factor, day};
}

// Positive leans Korean, negative English. Adding 1 keeps the logarithm defined at zero: 3 Korean
// and 0 English corrections made today give 0.4 × ln 4, about 0.55.
double AppCounts::bias(std::uint64_t today) const {
  AppCounts now = decayed(today);
  double bias = kBiasScale * (std::log(now.korean + 1.0) - std::log(now.english + 1.0));
  return std::min(std::max(bias, -1.0), 1.0);
}

Loaded Adaptation::load(const std::filesystem::path& path) {
  // Every failure to read or decode passes through here: the caller gets an empty adaptation with
  // the error, and `unread_` remembers the path so that `store` sets the old file aside before it
  // writes there.
  auto unreadable = [&](std::string error) {
    Loaded loaded{Adaptation(), std::move(error)};
    loaded.adaptation.unread_ = path;
    return loaded;
  };
  store::file::Contents contents = store::file::read_bounded(path, kMaxFileBytes);
  switch (contents.status) {
    case store::file::Status::missing:
      // A missing file is a normal first start: there is no error, and nothing needs to be set
      // aside later.
      return Loaded{Adaptation(), std::nullopt};
    case store::file::Status::too_large:
      return unreadable("file larger than 256 KB");
    case store::file::Status::failed:
      return unreadable("read: " + contents.error);
    case store::file::Status::ok:
      break;
  }
  if (!unicode::valid_utf8(contents.bytes))
    return unreadable("read: stream did not contain valid UTF-8");
  // A file that was read but does not decode is treated as unread as well, so its bytes also
  // survive the next save.
  auto decoded = decode(contents.bytes);
  if (auto* error = std::get_if<std::string>(&decoded))
    return unreadable(std::move(*error));
  return Loaded{std::move(std::get<Adaptation>(decoded)), std::nullopt};
}

std::optional<std::string> Adaptation::store(const std::filesystem::path& path) {
  // The folder must exist before anything can be kept aside or written in it.
  if (auto error = store::file::make_parent(path))
    return "dir: " + *error;
  if (!unread_.empty() && unread_ == path) {
    // The file was never read: its bytes must survive this save.
    store::file::Kept kept = store::file::keep_aside(path);
    // Returning here leaves `unread_` set, so the next save tries again to set the file aside and
    // the old bytes are not overwritten.
    if (!kept.error.empty())
      return "write: " + kept.error;
    if (!kept.path.empty())
      kept_ = std::move(kept.path);
    unread_.clear();
  }
  // No lock guards this file, so another process may be writing its own temporary file right now:
  // only those a minute old are taken for leftovers of a crash.
  io::remove_stale_temporaries(path, static_cast<std::int64_t>(std::time(nullptr)) - io::kStaleSeconds);
  if (auto failed = io::replace(path, encode()))
    return "write: " + failed->describe();
  return std::nullopt;
}

// Writes the keys in sorted order and the applications in the map's byte order, so equal contents
// give equal bytes. The reserved size is an estimate that saves reallocations, not a limit.
std::string Adaptation::encode() const {
  std::string out;
  out.reserve(32 + apps_.size() * 96);
  out.append("{\"apps\":{");
  bool first = true;
  for (const auto& [name, counts] : apps_) {
    if (!first)
      out.push_back(',');
    first = false;
    store::json::append_string(out, name);
    out.append(":{\"day\":").append(std::to_string(counts.day));
    out.append(",\"english\":");
    store::json::append_number(out, counts.english);
    out.append(",\"korean\":");
    store::json::append_number(out, counts.korean);
    out.push_back('}');
  }
  out.append("},\"schema_version\":").append(std::to_string(schema_version_)).append("}");
  return out;
}

std::variant<Adaptation, std::string> Adaptation::decode(std::string_view text) {
  text = store::json::skip_byte_order_marks(text);
  auto tokens = store::json::tokenize(text);
  if (auto* error = std::get_if<std::string>(&tokens))
    return "parse: " + *error;
  // The cursor works on the text and the token list together, so both stay alive until the read is
  // done.
  Cursor cursor(text, std::get<std::vector<store::json::Token>>(tokens));
  Decoded decoded;
  try {
    decoded = read_adaptation(cursor);
  } catch (store::json::Invalid& invalid) {
    return "parse: " + invalid.description;
  }

  // The schema is compared after the whole structure was read, so a file with other fields is
  // reported as a parse error and not as an unknown schema.
  if (decoded.schema_version != kSchema)
    return "unknown schema " + std::to_string(decoded.schema_version);
  if (decoded.apps.size() > kMaxApps)
    return std::string("too many apps");
  for (const auto& item : decoded.apps)
    if (!valid_weight(item.second.korean) || !valid_weight(item.second.english))
      return std::string("invalid weights");

  // Built only after all checks have passed, so a refused file leaves no partial adaptation
  // behind.
  Adaptation adaptation;
  adaptation.apps_ = std::move(decoded.apps);
  return adaptation;
}

void Adaptation::record(std::string_view app, bool korean, std::uint64_t today) {
  std::string_view name = trim(app);
  // An empty name, or one longer than the limit in bytes after trimming, is dropped silently and
  // does not count as a change.
  if (name.empty() || name.size() > kMaxAppBytes)
    return;
  AppCounts counts;
  // Old counts are faded to today before the new correction adds a full 1.0: a Korean count of 4
  // from 30 days ago becomes 2 and then 3. An application not seen before starts from zero.
  if (auto found = apps_.find(name); found != apps_.end())
    counts = found->second.decayed(today);
  (korean ? counts.korean : counts.english) += 1.0;
  // The stored values are now as of today; keeping the older day would fade them a second time.
  counts.day = today;
  apps_.insert_or_assign(std::string(name), counts);
  while (apps_.size() > kMaxApps)
    evict_oldest();
  ++changes_;
}

double Adaptation::bias(std::string_view app, std::uint64_t today) const {
  auto found = apps_.find(trim(app));
  // An unknown application is neutral.
  return found == apps_.end() ? 0.0 : found->second.bias(today);
}

bool Adaptation::forget(std::string_view app) {
  auto found = apps_.find(trim(app));
  // Nothing was removed, so `changes_` stays as it is; the same holds when `clear` finds an empty
  // map.
  if (found == apps_.end())
    return false;
  apps_.erase(found);
  ++changes_;
  return true;
}

void Adaptation::clear() {
  if (apps_.empty())
    return;
  apps_.clear();
  ++changes_;
}

// Takes the larger of the two counts and not their sum, because both sides may hold the same
// corrections: own 2 and incoming 5 give 5. Merging the same data again on the same day therefore
// changes nothing.
void Adaptation::absorb(const Adaptation& other, std::uint64_t today) {
  bool stored = false;
  for (const auto& [name, theirs] : other.apps_) {
    // Both sides are faded to the same day first; otherwise an old large count would beat a fresh
    // one.
    AppCounts incoming = theirs.decayed(today);
    auto found = apps_.find(name);
    if (found != apps_.end()) {
      AppCounts own = found->second.decayed(today);
      // A side that is not a number never wins.
      double korean = std::isnan(incoming.korean) ? own.korean : std::max(own.korean, incoming.korean);
      double english = std::isnan(incoming.english) ? own.english : std::max(own.english, incoming.english);
      // An entry that gains nothing is left alone, with its old day, so a merge without news does
      // not count as a change.
      if (std::abs(korean - own.korean) > kMergeTolerance ||
          std::abs(english - own.english) > kMergeTolerance) {
        found->second = AppCounts{korean, english, today};
        stored = true;
      }
      continue;
    }
    // Room is made before the insertion, so the map does not grow past the limit.
    if (apps_.size() >= kMaxApps)
      evict_oldest();
    apps_.emplace(name, AppCounts{incoming.korean, incoming.english, today});
    stored = true;
  }
  // The whole merge counts as one change, however many applications it touched.
  if (stored)
    ++changes_;
}

std::vector<AppAdaptation> Adaptation::apps(std::uint64_t today) const {
  std::vector<AppAdaptation> rows;
  rows.reserve(apps_.size());
  for (const auto& [name, counts] : apps_) {
    AppCounts now = counts.decayed(today);
    // The bias is computed from the stored counts, since `bias` does its own fading; passing
    // `now`, which keeps the old day, would fade them twice.
    rows.push_back(AppAdaptation{name, now.korean, now.english, counts.bias(today)});
  }
  return rows;
}

// Returns the values as stored, with their day and without fading. The name is looked up exactly
// as given, while `bias` and `forget` trim it first.
std::optional<AppCounts> Adaptation::counts(std::string_view app) const {
  auto found = apps_.find(app);
  if (found == apps_.end())
    return std::nullopt;
  return found->second;
}

void Adaptation::evict_oldest() {
  // The map runs in byte order, so the first of the oldest day is the smallest identifier.
  auto oldest = apps_.begin();
  for (auto it = apps_.begin(); it != apps_.end(); ++it)
    if (it->second.day < oldest->second.day)
      oldest = it;
  // In an empty map `oldest` is the end, which must not be erased.
  if (oldest != apps_.end())
    apps_.erase(oldest);
}

std::uint64_t today() {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Whole days since 1970 in UTC: 172799 seconds is still day 1. A clock set before 1970 gives 0
  // rather than a huge unsigned number.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds) / 86400;
}

}  // namespace gareum::adaptive
