// The records and enumerations the front end exchanges with the engine, fields and cases in their
// binding order, with equality and hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gareum/engine_wire.h"

namespace gareum::app {

enum class InputMode { auto_, korean, english };

enum class KeyKind {
  text,
  space,
  switch_,
  candidate,
  backspace,
  escape,
  enter,
  tab,
  navigation,
  shortcut,
  other
};

enum class KeyboardKind { dubeolsik, sebeolsik390, sebeolsikFinal };

enum class SwitchKind { singleShot, cycle, toggle, hybrid };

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
  std::string lookbackOld;
  std::string lookbackNew;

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

// What a user dictionary text held once the engine applied it.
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
  std::uint32_t importedWords = 0;
  std::uint32_t removedWords = 0;
  std::uint32_t importedKeep = 0;
  std::uint32_t importedConvert = 0;
  std::uint32_t importedSettings = 0;
  std::uint32_t skippedFiles = 0;
  std::vector<SyncPeer> peers;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  std::string settings;
  std::string error;

  bool operator==(const SyncOutcome&) const = default;
};

// Character counts of a text, CR LF taken as one LF.
struct TextCountInfo {
  std::uint32_t withSpaces = 0;
  std::uint32_t withoutSpaces = 0;
  std::uint32_t words = 0;
  std::uint32_t lines = 0;
  std::uint32_t utf8Bytes = 0;
  std::uint32_t legacyBytes = 0;
  std::uint32_t hangulSyllables = 0;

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

std::size_t hashValue(const KeyResult& record);
std::size_t hashValue(const AutocorrectCounts& record);
std::size_t hashValue(const DictionaryInfo& record);
std::size_t hashValue(const ImportResult& record);
std::size_t hashValue(const LearnedItem& record);
std::size_t hashValue(const Reconversion& record);
std::size_t hashValue(const SyncCandidate& record);
std::size_t hashValue(const SyncPeer& record);
std::size_t hashValue(const SyncOutcome& record);
std::size_t hashValue(const TextCountInfo& record);
std::size_t hashValue(const UsageFix& record);

// The front end's type for each type name of the interface description.
namespace types {
using app::AutocorrectCounts;
using app::DictionaryInfo;
using app::ImportResult;
using app::InputMode;
using app::KeyboardKind;
using app::KeyKind;
using app::KeyResult;
using app::LearnedItem;
using app::Reconversion;
using app::SwitchKind;
using app::SyncCandidate;
using app::SyncOutcome;
using app::SyncPeer;
using app::TextCountInfo;
using app::UsageFix;
GAREUM_WIRE_TYPES
}  // namespace types

}  // namespace gareum::app

#define GAREUM_APP_RECORD_HASH(Record)                                \
  template <>                                                         \
  struct std::hash<gareum::app::Record> {                             \
    std::size_t operator()(const gareum::app::Record& record) const { \
      return gareum::app::hashValue(record);                          \
    }                                                                 \
  };

GAREUM_APP_RECORD_HASH(KeyResult)
GAREUM_APP_RECORD_HASH(AutocorrectCounts)
GAREUM_APP_RECORD_HASH(DictionaryInfo)
GAREUM_APP_RECORD_HASH(ImportResult)
GAREUM_APP_RECORD_HASH(LearnedItem)
GAREUM_APP_RECORD_HASH(Reconversion)
GAREUM_APP_RECORD_HASH(SyncCandidate)
GAREUM_APP_RECORD_HASH(SyncPeer)
GAREUM_APP_RECORD_HASH(SyncOutcome)
GAREUM_APP_RECORD_HASH(TextCountInfo)
GAREUM_APP_RECORD_HASH(UsageFix)

#undef GAREUM_APP_RECORD_HASH
