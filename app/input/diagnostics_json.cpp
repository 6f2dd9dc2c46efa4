// The diagnostics records as JSON: diagnostics.json and the day history's lines, read strictly, and the
// date texts they use.
#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "input/diagnostics.h"

namespace gareum::app {

namespace {

using nlohmann::json;

// Converts snapshots and day records to JSON and back, with the date arithmetic both need. Writing
// builds an object from small table and latency helpers and answers none when a name cannot be
// written as JSON text. Reading goes through the read helpers, which report a missing key, a wrong
// type or a count out of range, and one such failure rejects the whole record, so callers never
// see a half-filled one. Calendar dates go through day numbers counted from 1970, which makes
// offsets and differences between days plain integer arithmetic.
json tableJSON(const Diagnostics::Table& table) {
  json object = json::object();
  for (const auto& [key, count] : table)
    object[key] = count;
  return object;
}

json latencyJSON(const Diagnostics::Latency& latency) {
  return json{{"buckets", latency.buckets}, {"count", latency.count}, {"maxMicros", latency.maxMicros}};
}

}  // namespace

namespace {

// The calendar fields of a time in UTC or in the local time zone.
std::tm dateParts(platform::Date date, bool utc) {
  // Floor rather than truncation keeps times before 1970 in the right second: -0.5 becomes -1, the
  // last second of 1969, not 0.
  const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
  std::tm parts{};
  if (utc)
    gmtime_r(&seconds, &parts);
  else
    localtime_r(&seconds, &parts);
  return parts;
}

// Days since 1970-01-01 of a Gregorian date.
std::int64_t civilDays(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day is the last day of its year.
  year -= month <= 2;
  // Integer division rounds toward zero, so negative years are shifted first: year -1 gives -400 /
  // 400 = -1, not era 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  // Day of the year with 1 March as 0. The 153 / 5 term yields the uneven month lengths: 1 April
  // is (153 + 2) / 5 = 31, 1 January is (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 is the count from 1 March of year 0 to 1970-01-01.
  // For that day itself era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly count decimal digits; a sign or a space fails. The value may hold a partial number
// after a failure, so it is to be used only when the answer is true. Callers ask for two or four
// digits, which an int holds with room to spare.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size())
    return false;
  value = 0;
  for (std::size_t index = at; index < at + count; ++index) {
    if (text[index] < '0' || text[index] > '9')
      return false;
    value = value * 10 + (text[index] - '0');
  }
  return true;
}

bool validDate(int year, int month, int day) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February gets its 29th day by the Gregorian rule: 2000 is a leap year, 1900 is not.
  return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// yyyy-MM-ddTHH:mm:ss followed by Z or an offset ±HH:mm.
std::optional<platform::Date> parseIsoDate(std::string_view text) {
  int year, month, day, hour, minute, second;
  // The shortest valid text is 19 characters plus Z. The size is tested first because the checks
  // after it index fixed positions, and the numbers are read only once every digits() call has
  // succeeded.
  if (text.size() < 20 || !digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) ||
      text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) ||
      text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
    return std::nullopt;
  if (!validDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  std::int64_t offset = 0;
  std::string_view zone = text.substr(19);
  if (zone != "Z") {
    int offsetHours, offsetMinutes;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, offsetHours) ||
        zone[3] != ':' || !digits(zone, 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
      return std::nullopt;
    // The offset is what local time is ahead of UTC, so it is subtracted below: +09:00 gives 32400
    // seconds, and 09:00:00+09:00 becomes midnight UTC.
    offset = (offsetHours * 3600 + offsetMinutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  // The range check has to come after the offset, which can carry a date across a year boundary:
  // the first midnight of year 1 at +01:00 lies in year 0 and is refused.
  const std::int64_t seconds =
      civilDays(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
      minute * 60 + second - offset;
  // Years of four digits only, so that the date is written back as it was read.
  if (seconds < civilDays(1, 1, 1) * 86400 || seconds >= civilDays(10000, 1, 1) * 86400)
    return std::nullopt;
  return platform::Date{static_cast<double>(seconds)};
}

// A count: an integer from 0 to the largest 64-bit one. Counts only grow from 0, so a negative one is
// a damaged file.
bool readCount(const json& value, std::int64_t& count) {
  // Number type matters, not just value: 3 passes, while 3.0 is a floating-point number in JSON
  // and is refused.
  if (!value.is_number_integer())
    return false;
  // The parser stores non-negative integers as unsigned, so large ones must be compared as
  // unsigned. Without this check a value above INT64_MAX would turn negative in the conversion
  // below.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return false;
  } else if (value.get<std::int64_t>() < 0) {
    return false;
  }
  count = value.get<std::int64_t>();
  return true;
}

// A missing key fails just like an unreadable count; nothing is filled in with a default.
bool readInt(const json& object, const char* key, std::int64_t& value) {
  auto found = object.find(key);
  return found != object.end() && readCount(*found, value);
}

bool readTable(const json& object, const char* key, Diagnostics::Table& table) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_object())
    return false;
  // The entry is created before its count is checked, so a failure leaves the table partly filled.
  // Callers drop the whole record in that case.
  for (const auto& [name, value] : found->items())
    if (!readCount(value, table[name]))
      return false;
  return true;
}

std::optional<Diagnostics::Latency> readLatency(const json& value) {
  if (!value.is_object())
    return std::nullopt;
  Diagnostics::Latency latency;
  auto buckets = value.find("buckets");
  // A list of any other length would break the bucket arithmetic.
  if (buckets == value.end() || !buckets->is_array() || buckets->size() != latency.buckets.size())
    return std::nullopt;
  for (std::size_t index = 0; index < latency.buckets.size(); ++index)
    if (!readCount((*buckets)[index], latency.buckets[index]))
      return std::nullopt;
  if (!readInt(value, "count", latency.count) || !readInt(value, "maxMicros", latency.maxMicros))
    return std::nullopt;
  return latency;
}

// Present and readable, or absent; false for a present key that does not read.
bool readOptionalLatency(const json& object, const char* key, std::optional<Diagnostics::Latency>& latency) {
  auto found = object.find(key);
  if (found == object.end())
    return true;
  // A JSON null counts as present and therefore fails; only a missing key means that there was no
  // measurement.
  latency = readLatency(*found);
  return latency.has_value();
}

}  // namespace

// Accepts exactly yyyy-MM-dd with a date that exists in the calendar. The number can be shifted by
// whole days and turned back into text by dayText().
std::optional<std::int64_t> Diagnostics::dayNumber(std::string_view day) {
  int year, month, date;
  if (day.size() != 10 || !digits(day, 0, 4, year) || day[4] != '-' || !digits(day, 5, 2, month) ||
      day[7] != '-' || !digits(day, 8, 2, date) || !validDate(year, month, date))
    return std::nullopt;
  return civilDays(year, static_cast<unsigned>(month), static_cast<unsigned>(date));
}

std::string Diagnostics::dayText(std::int64_t number) {
  // The reverse of civilDays(): the same shift makes 1 March of year 0 day 0, and the same
  // March-based years are used until the last step.
  number += 719468;
  const std::int64_t era = (number >= 0 ? number : number - 146096) / 146097;
  const std::int64_t doe = number - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400, one too many.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0. Day 306 gives (1530 + 2) / 153 = 10, which is January, with 306 - 306
  // + 1 = 1 as the day.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the year before, so they get their calendar year back
  // here.
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  // Room for three 64-bit numbers at their widest, 20 characters each with the sign, plus two
  // dashes and the terminator: 63 in all.
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return text;
}

std::optional<std::string> Diagnostics::encode(const Snapshot& snapshot) {
  json apps = json::object();
  for (const auto& [bundle, app] : snapshot.apps) {
    json entry{{"keys", app.keys}, {"passed", tableJSON(app.passed)}};
    // Optional parts are left out rather than written as null, because decode() takes a missing
    // key as absent but rejects a null.
    if (app.events)
      entry["events"] = tableJSON(*app.events);
    apps[bundle] = entry;
  }
  json object{{"since", isoDate(snapshot.since)},
              {"keys", snapshot.keys},
              {"passed", tableJSON(snapshot.passed)},
              {"commits", tableJSON(snapshot.commits)},
              {"decisions", tableJSON(snapshot.decisions)},
              {"corrections", tableJSON(snapshot.corrections)},
              {"sources", tableJSON(snapshot.sources)},
              {"secureKeys", snapshot.secureKeys},
              {"failures", snapshot.failures},
              {"latency", latencyJSON(snapshot.latency)},
              {"apps", apps}};
  if (snapshot.own)
    object["own"] = latencyJSON(*snapshot.own);
  if (snapshot.completion) {
    json stages = json::object();
    for (const auto& [stage, latency] : *snapshot.completion)
      stages[stage] = latencyJSON(latency);
    object["completion"] = stages;
  }
  try {
    return object.dump(2);
  } catch (const json::exception&) {  // a name that is not UTF-8
    return std::nullopt;
  }
}

std::optional<Diagnostics::Snapshot> Diagnostics::decode(std::string_view text) {
  // With exceptions turned off, text that does not parse gives a discarded value, which is not an
  // object and so ends in the check below.
  json value = json::parse(text, nullptr, false);
  if (!value.is_object())
    return std::nullopt;
  Snapshot snapshot;
  auto since = value.find("since");
  if (since == value.end() || !since->is_string())
    return std::nullopt;
  std::optional<platform::Date> date = parseIsoDate(since->get_ref<const std::string&>());
  if (!date)
    return std::nullopt;
  snapshot.since = *date;
  if (!readInt(value, "keys", snapshot.keys) || !readTable(value, "passed", snapshot.passed) ||
      !readTable(value, "commits", snapshot.commits) || !readTable(value, "decisions", snapshot.decisions) ||
      !readTable(value, "corrections", snapshot.corrections) ||
      !readTable(value, "sources", snapshot.sources) || !readInt(value, "secureKeys", snapshot.secureKeys) ||
      !readInt(value, "failures", snapshot.failures))
    return std::nullopt;
  auto latency = value.find("latency");
  // The total latency is required, so both a missing and an unreadable one end as none here; "own"
  // may be missing.
  std::optional<Latency> total = latency == value.end() ? std::nullopt : readLatency(*latency);
  if (!total || !readOptionalLatency(value, "own", snapshot.own))
    return std::nullopt;
  snapshot.latency = *total;

  auto apps = value.find("apps");
  if (apps == value.end() || !apps->is_object())
    return std::nullopt;
  for (const auto& [bundle, entry] : apps->items()) {
    if (!entry.is_object())
      return std::nullopt;
    App app;
    if (!readInt(entry, "keys", app.keys) || !readTable(entry, "passed", app.passed))
      return std::nullopt;
    if (entry.contains("events")) {
      // Created before reading so that an empty events table stays distinct from no table at all,
      // and is written out again as it was.
      app.events.emplace();
      if (!readTable(entry, "events", *app.events))
        return std::nullopt;
    }
    snapshot.apps.emplace(bundle, std::move(app));
  }

  auto completion = value.find("completion");
  if (completion != value.end()) {
    if (!completion->is_object())
      return std::nullopt;
    // A present but empty object likewise gives an empty map, not an absent one.
    snapshot.completion.emplace();
    for (const auto& [stage, entry] : completion->items()) {
      std::optional<Latency> timing = readLatency(entry);
      if (!timing)
        return std::nullopt;
      snapshot.completion->emplace(stage, *timing);
    }
  }
  return snapshot;
}

std::string Diagnostics::isoDate(platform::Date date) {
  // Written in UTC to whole seconds with a closing Z, a form parseIsoDate() reads back. A fraction
  // of a second is lost on the way.
  const std::tm parts = dateParts(date, true);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string Diagnostics::dayString(platform::Date date) {
  // Days follow the local clock, unlike isoDate(): 20:00 UTC is already the next day in a zone
  // nine hours ahead.
  const std::tm parts = dateParts(date, false);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

std::optional<std::string> Diagnostics::encodeDay(const Day& day) {
  json line{{"day", day.day},
            {"keys", day.keys},
            {"secureKeys", day.secureKeys},
            {"corrections", tableJSON(day.corrections)},
            {"passed", tableJSON(day.passed)},
            {"apps", tableJSON(day.apps)}};
  try {
    // Without an indent the dump stays on one line, and a newline inside a name is escaped. The
    // history relies on this, since it is split at newlines.
    return line.dump();
  } catch (const json::exception&) {  // a name that is not UTF-8
    return std::nullopt;
  }
}

std::optional<Diagnostics::Day> Diagnostics::decodeDay(std::string_view line) {
  json value = json::parse(line, nullptr, false);
  if (!value.is_object())
    return std::nullopt;
  Day day;
  auto name = value.find("day");
  if (name == value.end() || !name->is_string())
    return std::nullopt;
  // The day is kept as text without checking that it is a date; the strict checks below apply to
  // the counts.
  day.day = name->get<std::string>();
  if (!readInt(value, "keys", day.keys) || !readInt(value, "secureKeys", day.secureKeys) ||
      !readTable(value, "corrections", day.corrections) || !readTable(value, "passed", day.passed) ||
      !readTable(value, "apps", day.apps))
    return std::nullopt;
  return day;
}

}  // namespace gareum::app
