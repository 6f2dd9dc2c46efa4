// The records the fakes keep of what was done to them: each keeps its most recent entries, so that a
// long run (a benchmark typing for minutes) neither grows without bound nor copies its whole record at
// once when it grows.
#pragma once

#include <cstddef>
#include <utility>

namespace gareum::platform {

// The newest entries a record keeps; far more than any test looks at.
inline constexpr std::size_t kFakeLogKept = 4096;

// Appends `entry`, dropping the oldest entries once the record holds twice what it keeps.
template <class Log, class Entry>
void record(Log& log, Entry&& entry) {
  if (log.size() >= 2 * kFakeLogKept)
    log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(kFakeLogKept - 1));
  log.push_back(std::forward<Entry>(entry));
}

}  // namespace gareum::platform
