// The diagnostics in plain English: the report, the watch line, the recent-days line and the
// command line's --diagnose payload.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "input/diagnostics.h"
#include "platform/main_queue.h"
#include "platform/process_info.h"
#include "settings/setting_values.h"

namespace gareum::app {

namespace {

namespace fs = std::filesystem;
using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// Turns the counters into text for people and into a property dictionary for the command line.
// Small formatters render times, tables and per-app lines, and a dash stands for a value that was
// not measured. The full report includes the watch line, which relates a few counts to the number
// of keys typed. The recent line instead subtracts an earlier day of the history from the current
// totals. The command loads the saved snapshot, adds both texts to its fields and hands the result
// to the shared command-line handler, while a reset saves fresh counters instead.
constexpr std::string_view kDot = " · ";
// Keys looked up in the corrections table and added into one figure. One that was never counted
// adds 0, so a misspelt name would go unnoticed.
constexpr std::string_view kWatchInline[] = {"inlineChanged",    "inlineLeft",    "inlineLost",
                                             "inlineReanchored", "markedDropped", "appBackspace"};
// Not the same set as the watch line's: the last entry differs, so the two inline figures are not
// directly comparable.
constexpr std::string_view kRecentInline[] = {"inlineChanged",    "inlineLeft",    "inlineLost",
                                              "inlineReanchored", "markedDropped", "staleInlineWriteDropped"};

// The format must take exactly one double. Output longer than 63 characters is cut off.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string time(std::int64_t micros) {
  // Microseconds to milliseconds: 1234 becomes "1.23ms".
  return formatted("%.2fms", static_cast<double>(micros) / 1000.0);
}

std::string percentile(const Diagnostics::Latency* latency, double fraction) {
  // A null pointer stands for a measurement that was not taken and gives a dash, as does a latency
  // without a percentile to offer.
  std::optional<std::int64_t> micros = latency != nullptr ? latency->percentile(fraction) : std::nullopt;
  return micros ? time(*micros) : "-";
}

std::string maximum(const Diagnostics::Latency* latency) {
  // With no samples the maximum says nothing, so a dash is shown rather than a time.
  return latency != nullptr && latency->count > 0 ? time(latency->maxMicros) : "-";
}

template <class Entries>
std::string joined(const Entries& entries, std::string_view separator) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty())
      text += separator;
    text += entry;
  }
  return text;
}

// Highest count first; equal counts by name.
std::string table(const Diagnostics::Table& counts) {
  if (counts.empty())
    return "-";
  std::vector<std::pair<std::string, std::int64_t>> rows(counts.begin(), counts.end());
  // Rows are expected in name order from the table, and a stable sort keeps that order among
  // equals: a 2, b 5, c 2 becomes "b 5 · a 2 · c 2".
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> texts;
  for (const auto& [key, count] : rows)
    texts.push_back(key + " " + std::to_string(count));
  return joined(texts, kDot);
}

std::int64_t count(const Diagnostics::Table& counts, std::string_view name) {
  // An event that never happened has no entry, so a missing name counts as 0.
  auto found = counts.find(name);
  return found == counts.end() ? 0 : found->second;
}

std::string completionLine(const Diagnostics::Snapshot& snapshot) {
  if (!snapshot.completion || snapshot.completion->empty())
    return "-";
  std::vector<std::string> rows;
  for (const auto& [stage, latency] : *snapshot.completion)
    rows.push_back(stage + " " + std::to_string(latency.count) + "× p50 ≤ " + percentile(&latency, 0.5) +
                   " p99 ≤ " + percentile(&latency, 0.99) + " max " + time(latency.maxMicros));
  return joined(rows, kDot);
}

std::vector<std::string> appLines(const Diagnostics::Snapshot& snapshot) {
  // Pointers avoid copying each app's tables for the sort. They point into the snapshot, which
  // outlives this call.
  std::vector<const std::pair<const std::string, Diagnostics::App>*> apps;
  for (const auto& entry : snapshot.apps)
    apps.push_back(&entry);
  std::stable_sort(apps.begin(), apps.end(), [](auto a, auto b) { return a->second.keys > b->second.keys; });
  std::vector<std::string> lines;
  for (const auto* entry : apps) {
    const Diagnostics::App& app = entry->second;
    std::string line = "  " + entry->first + ": keys " + std::to_string(app.keys);
    if (!app.passed.empty())
      line += std::string(kDot) + "passed: " + table(app.passed);
    if (app.events && !app.events->empty())
      line += std::string(kDot) + "events: " + table(*app.events);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string abbreviatedHome(const fs::path& path) {
  const std::string text = path.string();
  std::string home = platform::processInfo().homeFolder();
  // Trailing slashes go first, because the prefix test below expects the slash to come after the
  // home folder.
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();
  // With no home folder, or the root as home, shortening would be meaningless, so the path stays
  // whole.
  if (home.empty() || home == "/")
    return text;
  if (text == home)
    return "~";
  // The character after the prefix must be a slash: with home /home/a, /home/a/x becomes ~/x but
  // /home/ab/x stays as it is.
  if (text.size() > home.size() && text.compare(0, home.size(), home) == 0 && text[home.size()] == '/')
    return "~" + text.substr(home.size());
  return text;
}

}  // namespace

std::string Diagnostics::report(const Snapshot& s) {
  // Null when there is no separate measurement; the line for it then shows dashes.
  const Latency* own = s.own ? &*s.own : nullptr;
  std::vector<std::string> lines = {
      "Gareum diagnostics since " + isoDate(s.since) + " — counts only, no typed text",
      "keys " + std::to_string(s.keys) + " · passed: " + table(s.passed) + " · secure-field keys " +
          std::to_string(s.secureKeys) + " · engine failures " + std::to_string(s.failures),
      "latency (" + std::to_string(s.latency.count) + " keys): p50 ≤ " + percentile(&s.latency, 0.5) +
          " · p99 ≤ " + percentile(&s.latency, 0.99) + " · max " + maximum(&s.latency),
      "  without waiting for the app: p50 ≤ " + percentile(own, 0.5) + " · p99 ≤ " + percentile(own, 0.99) +
          " · max " + maximum(own),
      "commits: " + table(s.commits),
      "tab completion: " + completionLine(s),
      "decisions: " + table(s.decisions),
      "corrections: " + table(s.corrections),
      "watch: " + watch(s),
      "event sources: " + table(s.sources),
      "apps:",
  };
  for (std::string& line : appLines(s))
    lines.push_back(std::move(line));
  return joined(lines, "\n");
}

std::string Diagnostics::watch(const Snapshot& s) {
  const Table& c = s.corrections;
  // Guards the division in rate() below.
  if (s.keys < 1)
    return "-";
  auto rate = [&](std::int64_t n) {
    // Events per thousand keys: 3 events in 2000 keys give "1.5".
    return formatted("%.1f", static_cast<double>(n) * 1000.0 / static_cast<double>(s.keys));
  };
  auto failed = [&](std::string_view ok, std::string_view bad) -> std::string {
    // The attempts are successes and failures together: 8 that worked and 2 that failed read
    // "2/10". No attempts give a dash, so they don't look like a perfect score.
    const std::int64_t total = plus(count(c, ok), count(c, bad));
    return total == 0 ? "-" : std::to_string(count(c, bad)) + "/" + std::to_string(total);
  };
  std::int64_t inlineEvents = 0;
  for (std::string_view name : kWatchInline)
    inlineEvents = plus(inlineEvents, count(c, name));
  return "stale callbacks " + rate(plus(count(c, "staleClientCallback"), count(c, "staleFieldReply"))) +
         "/1k keys · inline word events " + rate(inlineEvents) + "/1k keys · source restored " +
         rate(count(c, "source-restored")) + "/1k keys · lookback failed " +
         failed("lookback", "lookbackFailed") + " · space-undo failed " +
         failed("spaceUndo", "spaceUndoFailed");
}

std::optional<std::string> Diagnostics::recent(const Snapshot& s,
                                               const std::vector<Day>& history,
                                               std::string_view today,
                                               int days) {
  std::optional<std::int64_t> parsed = dayNumber(today);
  if (!parsed)
    return std::nullopt;
  // Going through the day number handles month and year ends. With 7 days, the 10th gives the 3rd
  // of the same month. Texts in yyyy-MM-dd form sort like dates, so the comparisons below work on
  // strings.
  const std::string cutoff = dayText(*parsed - days);
  std::vector<const Day*> earlier;
  for (const Day& day : history)
    if (day.day < today)
      earlier.push_back(&day);
  if (earlier.empty())
    return std::nullopt;
  // The base is the last entry at or before the cutoff. With entries for the 1st, 3rd and 5th and
  // a cutoff on the 3rd, the 3rd is taken. When the history does not reach back that far, its
  // first earlier entry serves and the line covers a shorter span.
  const Day* base = earlier.front();
  for (const Day* day : earlier)
    if (day->day <= cutoff)
      base = day;
  // A base that was taken before a reset counts nothing rather than less than nothing.
  const Table& c = s.corrections;
  auto delta = [&](std::string_view name) {
    // The stored counts are running totals, so the difference is what happened since the base: 5
    // then and 8 now give 3, while 2 now gives 0.
    return std::max<std::int64_t>(0, count(c, name) - count(base->corrections, name));
  };
  std::vector<std::string> held;
  std::int64_t away = 0;
  for (const auto& [name, value] : c) {
    // The prefix is 12 characters long, and substr(12) keeps the part after the colon. The plain
    // "secure-held" total does not match it and is printed separately below.
    if (name.starts_with("secure-held:") && delta(name) > 0)
      held.push_back(name.substr(12) + " " + std::to_string(delta(name)));
    // All entries with this prefix go into one sum; what follows the colon is not shown.
    if (name.starts_with("secure-away:"))
      away = plus(away, delta(name));
  }
  std::int64_t inlineEvents = 0;
  for (std::string_view name : kRecentInline)
    inlineEvents = plus(inlineEvents, delta(name));
  return "since " + base->day + ": keys " + std::to_string(std::max<std::int64_t>(0, s.keys - base->keys)) +
         " · stale keys left to the app " + std::to_string(delta("staleClientCallback:key-seen")) +
         " · activated by a key " +
         std::to_string(
             plus(delta("staleClientCallback:key-returned"), delta("staleClientCallback:key-new"))) +
         " · secure input waits " + std::to_string(delta("secure-held")) +
         (held.empty() ? std::string() : " (" + joined(held, kDot) + ")") + " · told away " +
         std::to_string(away) + " · source restored " + std::to_string(delta("source-restored")) +
         " · inline word events " + std::to_string(inlineEvents) + " · shift recovered early " +
         std::to_string(delta("shiftEarly")) + " late " + std::to_string(delta("shiftLate"));
}

PropertyDictionary Diagnostics::cliReport(const std::optional<Snapshot>& snapshot, const fs::path& path) {
  PropertyDictionary result{{"path", abbreviatedHome(path)}};
  if (!snapshot) {
    // All three fields are set here too, because the caller reads the status in either case.
    result["note"] = "no diagnostics yet (saved once a minute while typing)";
    result["report"] = PropertyArray();
    result["status"] = "empty";
    return result;
  }
  // Going through encode() gives the dictionary the same field names as the saved file. If
  // encoding fails, these fields are missing but the text report is still produced.
  if (std::optional<std::string> text = encode(*snapshot)) {
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_object())
      for (const auto& [key, value] : parsed.items())
        if (std::optional<PropertyValue> converted = values::propertyOf(value))
          result[key] = std::move(*converted);
  }
  std::vector<std::string> lines;
  const std::string text = report(*snapshot);
  // Splits the report into one entry per line. The piece after the last newline is added before
  // the loop ends, so "a\nb" gives a and b.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  const std::vector<Day> days = history(historyPath(path));
  if (std::optional<std::string> line =
          recent(*snapshot, days, dayString(platform::Date{platform::now()}), 7)) {
    // Goes after the heading and the key counts and before the latency, or at the end of a text
    // with fewer than two lines.
    lines.insert(lines.size() < 2 ? lines.end() : lines.begin() + 2, "recent: " + *line);
    result["recent"] = *line;
  }
  // Set after the snapshot's fields, so that a field of the same name cannot replace the report or
  // the status.
  result["report"] = platform::propertyArray(lines);
  result["status"] = "ok";
  return result;
}

std::int32_t Diagnostics::command(const std::vector<std::string>& arguments,
                                  const OlgaeIdentity& identity,
                                  const fs::path& path,
                                  const OlgaeCLI::Output& output) {
  // The word counts at any position among the arguments and is handled before the shared handler
  // sees them.
  if (std::find(arguments.begin(), arguments.end(), "reset") != arguments.end()) {
    Diagnostics fresh;
    fresh.save(path);  // a failure still tells the user the counters are cleared
    output("diagnostics cleared (restart the input method or log out for it to start from zero)");
    return 0;
  }
  std::string status;
  // The handler decides whether to build the report. The callback notes the status outside itself,
  // because the exit code below depends on it after the handler has returned.
  std::optional<std::int32_t> answered = OlgaeCLI::handle(
      arguments, identity, {},
      [&] {
        PropertyDictionary report = cliReport(load(path), path);
        // Relies on cliReport() setting a status string on both of its paths.
        status = *report.at("status").get<std::string>();
        return report;
      },
      output);
  // No answer from the handler means the arguments were not handled, which ends as exit code 1.
  if (!answered)
    return 1;
  // The note that nothing was saved yet is a working run too.
  return status == "empty" ? 0 : *answered;
}

}  // namespace gareum::app
