// The composition root's door to the typing-evidence recorder. The key-handling core and the recorder
// declare their evidence record each in its own header, so the two meet only here, through plain
// values, in a source file that sees the recorder alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gareum::app::adaptive {

// One record as the core hands it over: "manual_choice" with its keys and word, or the word metrics.
struct Record {
  std::string kind;
  std::optional<std::string> keys;
  std::optional<std::string> word;
  std::int64_t words = 0;
  std::int64_t automaticFlips = 0;
  std::int64_t retypes = 0;
  std::int64_t manualChoices = 0;
};

// The shared recorder's operations.
bool collecting();
void record(const Record& record);
void newSession();
void reload();
void flushSoon();
void setRecordingAllowed(std::function<bool()> allowed);
void setChanged(std::function<void()> changed);

}  // namespace gareum::app::adaptive
