// diagnostics.json and the day history diagnostics-history.jsonl on disk: saving, reading, pruning.
#include <cerrno>
#include <system_error>

#include "input/diagnostics.h"
#include "platform/main_queue.h"

namespace gareum::app {

namespace {

namespace fs = std::filesystem;

// Keeps the counters on disk in two forms: one file with the current snapshot and a history with
// one line per day. A save replaces the snapshot file whole. A new day is added by reading the
// history back, appending a line and rewriting the newest historyDays entries. Reading answers
// with nothing, or with an empty list, when the file cannot be read within the size limit.
constexpr std::size_t kFileLimit = 64 * 1024 * 1024;

}  // namespace

std::optional<platform::FileError> Diagnostics::save(const fs::path& path) {
  if (std::optional<platform::FileError> failed = write(snapshot, path))
    return failed;
  // Cleared after the write has succeeded, so a failed save leaves the counters marked as unsaved.
  dirty = false;
  return std::nullopt;
}

std::optional<platform::FileError> Diagnostics::write(const Snapshot& snapshot, const fs::path& path) {
  std::error_code error;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), error);
    if (error)
      return platform::FileError{"create folder", error.value()};
  }
  std::optional<std::string> text = encode(snapshot);
  if (!text)
    return platform::FileError{"encode", EILSEQ};
  return platform::replaceFile(path, *text);
}

std::optional<Diagnostics::Snapshot> Diagnostics::load(const fs::path& path) {
  platform::FileContents contents = platform::readFile(path, kFileLimit);
  if (contents.status != platform::ReadStatus::ok)
    return std::nullopt;
  return decode(contents.bytes);
}

fs::path Diagnostics::historyPath(const fs::path& beside) {
  return beside.parent_path() / "diagnostics-history.jsonl";
}

std::vector<Diagnostics::Day> Diagnostics::history(const fs::path& path) {
  std::vector<Day> days;
  platform::FileContents contents = platform::readFile(path, kFileLimit);
  if (contents.status != platform::ReadStatus::ok)
    return days;
  std::string_view text = contents.bytes;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline leaves an empty rest, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty())
      continue;
    // A line that does not decode is skipped alone; the days around it are still returned.
    if (std::optional<Day> day = decodeDay(line))
      days.push_back(std::move(*day));
  }
  return days;
}

bool Diagnostics::recordDay(const Snapshot& snapshot, const fs::path& path, std::string_view today) {
  std::error_code error;
  // The remembered day spares reading the history again. The file must still exist, so a deleted
  // history is started anew on the same day.
  if (recordedDay == today && fs::exists(fs::symlink_status(path, error)))
    return false;
  std::vector<Day> days = history(path);
  recordedDay = std::string(today);
  // After a restart recordedDay no longer helps, but the last line on disk still shows that today
  // is recorded.
  if (!days.empty() && days.back().day == today)
    return false;
  Day line{std::string(today), snapshot.keys, snapshot.secureKeys, snapshot.corrections, snapshot.passed, {}};
  for (const auto& [bundle, app] : snapshot.apps)
    line.apps[bundle] = app.keys;
  days.push_back(std::move(line));
  // With two entries more than historyDays, first is 2 and the two oldest drop out.
  const std::size_t first = days.size() > historyDays ? days.size() - historyDays : 0;
  std::string text;
  for (std::size_t index = first; index < days.size(); ++index)
    if (std::optional<std::string> line = encodeDay(days[index]))
      text += *line + '\n';
  return !platform::replaceFile(path, text).has_value();
}

bool Diagnostics::recordDay(const Snapshot& snapshot, const fs::path& path) {
  return recordDay(snapshot, path, dayString(platform::Date{platform::now()}));
}

}  // namespace gareum::app
