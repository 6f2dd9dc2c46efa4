// The records the engine hands to the front end, fields in their binding order, with equality and hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "types.h"

namespace gareum::engine {

// The engine's answer to one key, or to a state change that may commit text.
struct KeyResult {
  std::string commit;
  std::string marked;
  bool handled = false;
  std::string alternative;
  bool uncertain = false;
  std::string reason;
  std::string label;
  std::string confidence;
  bool korean = false;
  bool learned = false;
  bool failed = false;
  std::string lookback_old;
  std::string lookback_new;

  bool operator==(const KeyResult&) const = default;
};

// Entries per autocorrect group of the table in force.
struct AutocorrectCounts {
  std::uint32_t spelling = 0;
  std::uint32_t loanword = 0;
  std::uint32_t optional = 0;
  std::uint32_t user = 0;
  std::uint32_t english = 0;

  bool operator==(const AutocorrectCounts&) const = default;
};

// What a user dictionary text held once it was applied.
struct DictionaryInfo {
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  std::uint32_t fixes = 0;
  std::uint32_t nofix = 0;
  std::uint32_t rejected = 0;

  bool operator==(const DictionaryInfo&) const = default;
};

// The outcome of merging a settings bundle.
struct ImportResult {
  std::uint32_t words = 0;
  std::uint32_t keep = 0;
  std::uint32_t convert = 0;
  std::string settings;
  std::string error;

  bool operator==(const ImportResult&) const = default;
};

// One remembered word for the settings window.
struct LearnedItem {
  std::string raw;
  std::string keys;
  std::string hangul;
  bool korean = false;
  std::uint32_t contexts = 0;

  bool operator==(const LearnedItem&) const = default;
};

// The swap the reconversion key would make now.
struct Reconversion {
  std::string old;
  std::string new_;

  bool operator==(const Reconversion&) const = default;
};

// A cloud folder on this machine that can hold the sync folder.
struct SyncCandidate {
  std::string label;
  std::string path;

  bool operator==(const SyncCandidate&) const = default;
};

// Another device seen in the sync folder.
struct SyncPeer {
  std::string device;
  std::string label;
  std::string platform;
  std::uint64_t written = 0;

  bool operator==(const SyncPeer&) const = default;
};

// The outcome of one sync run.
struct SyncOutcome {
  bool exported = false;
  std::uint32_t imported_words = 0;
  std::uint32_t removed_words = 0;
  std::uint32_t imported_keep = 0;
  std::uint32_t imported_convert = 0;
  std::uint32_t imported_settings = 0;
  std::uint32_t skipped_files = 0;
  std::vector<SyncPeer> peers;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  std::string settings;
  std::string error;

  bool operator==(const SyncOutcome&) const = default;
};

// Character counts of a text, CR LF taken as one LF.
struct TextCountInfo {
  std::uint32_t with_spaces = 0;
  std::uint32_t without_spaces = 0;
  std::uint32_t words = 0;
  std::uint32_t lines = 0;
  std::uint32_t utf8_bytes = 0;
  std::uint32_t legacy_bytes = 0;
  std::uint32_t hangul_syllables = 0;

  bool operator==(const TextCountInfo&) const = default;
};

// The usage fix the word just committed completes; offsets in UTF-16 code units.
struct UsageFix {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string replacement;
  std::string label;

  bool operator==(const UsageFix&) const = default;
};

std::size_t hash_value(const KeyResult& record);
std::size_t hash_value(const AutocorrectCounts& record);
std::size_t hash_value(const DictionaryInfo& record);
std::size_t hash_value(const ImportResult& record);
std::size_t hash_value(const LearnedItem& record);
std::size_t hash_value(const Reconversion& record);
std::size_t hash_value(const SyncCandidate& record);
std::size_t hash_value(const SyncPeer& record);
std::size_t hash_value(const SyncOutcome& record);
std::size_t hash_value(const TextCountInfo& record);
std::size_t hash_value(const UsageFix& record);

// The number of cases of each enumeration; a case crosses the boundary as its position from 1.
constexpr int kInputModeCases = 3;
constexpr int kKeyKindCases = 11;
constexpr int kKeyboardKindCases = 3;
constexpr int kSwitchKindCases = 4;

template <class Enumeration>
constexpr int position(Enumeration value) {
  return static_cast<int>(value) + 1;
}

}  // namespace gareum::engine

#define GAREUM_ENGINE_RECORD_HASH(Record)                                \
  template <>                                                            \
  struct std::hash<gareum::engine::Record> {                             \
    std::size_t operator()(const gareum::engine::Record& record) const { \
      return gareum::engine::hash_value(record);                         \
    }                                                                    \
  };

GAREUM_ENGINE_RECORD_HASH(KeyResult)
GAREUM_ENGINE_RECORD_HASH(AutocorrectCounts)
GAREUM_ENGINE_RECORD_HASH(DictionaryInfo)
GAREUM_ENGINE_RECORD_HASH(ImportResult)
GAREUM_ENGINE_RECORD_HASH(LearnedItem)
GAREUM_ENGINE_RECORD_HASH(Reconversion)
GAREUM_ENGINE_RECORD_HASH(SyncCandidate)
GAREUM_ENGINE_RECORD_HASH(SyncPeer)
GAREUM_ENGINE_RECORD_HASH(SyncOutcome)
GAREUM_ENGINE_RECORD_HASH(TextCountInfo)
GAREUM_ENGINE_RECORD_HASH(UsageFix)

#undef GAREUM_ENGINE_RECORD_HASH
