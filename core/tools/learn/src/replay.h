// The user's memory read from the app-data folder, and the replay engine that decides typed keys
// the way the application would with that memory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asset.h"
#include "eval.h"
#include "exceptions.h"
#include "prefs.h"
#include "result.h"
#include "session.h"

namespace gareum_learn::replay {

inline constexpr std::uint64_t kMemoryFileLimit = 2'097'152;
inline constexpr std::string_view kReplayHome = "/Users/gareum-learn";

// One snapshot of the files the application decides with.
struct Memory {
  std::string dictionary;            // "dictionary.txt", learning block included
  std::string keep;                  // "keep.txt"
  std::string convert;               // "convert.txt"
  std::string subscription;          // "dictionary-subscription.txt"
  std::optional<std::string> words;  // "words.json" as stored; nothing when missing
  std::string fingerprint;           // changes with any byte of the five files

  // "memory_unreadable" or "dictionary_format".
  static Result<Memory> read(const std::filesystem::path& app_data);

  // The learned words of "words.json" in file order; "memory_unreadable" when it is no document.
  Result<std::vector<gareum::prefs::LearnedWord>> preferences() const;
  // The lower-cased keys of every word the user decided for: the user's part of the dictionary,
  // the subscription, the two lists and the learned words.
  Result<std::set<std::string>> protected_keys() const;
};

// The learned words of a "words.json" text, or nothing when it is not one.
std::optional<std::vector<gareum::prefs::LearnedWord>> parse_preferences(std::string_view bytes);

// A decision engine set up with a memory; never changed once built.
class Engine {
 public:
  // With `block`, those entries stand in place of the dictionary's learning block (none removes
  // it); without, the dictionary is used as it is. "invalid_entry", "dictionary_format" or
  // "memory_unreadable".
  static Result<Engine> new_(const Memory& memory, const std::optional<std::vector<asset::Entry>>& block);

  // What the application types for the key text typed alone into a fresh typing session and ended
  // with Space (the space left out), and whether the session read its word as Korean.
  eval::Reading decide(std::string_view keys) const;

  // Tells this engine's decisions from those of an engine set up from other files or blocks, or of
  // another build of the program; empty when the program cannot be told from another build.
  const std::string& identity() const { return identity_; }
  // Takes a decision that an engine of the same identity made before.
  void recall(std::string keys, eval::Reading reading) const;
  // The decisions this engine worked out itself, in the order it made them.
  const std::vector<std::pair<std::string, eval::Reading>>& worked_out() const { return worked_out_; }

 private:
  Engine() = default;
  eval::Reading type(std::string_view keys) const;

  // A session after some keys, with what the document holds then and the last reading's language.
  struct Typed {
    gareum::session::Session session;
    std::string document;
    bool korean = false;
  };

  // A typing session that has seen no key, its exception lists set; every decision types into a
  // copy of it.
  std::optional<Typed> fresh_;
  // Typing depends on nothing but the keys so far, so a decision goes on from the session that
  // another one reached with the same first keys. Bounded; emptied when full.
  mutable std::unordered_map<std::string, Typed, gareum::exceptions::TextHash, std::equal_to<>> typed_;
  // The decisions made, as generation, validation and judging ask for many words more than once.
  mutable std::unordered_map<std::string, eval::Reading, gareum::exceptions::TextHash, std::equal_to<>>
      decided_;
  mutable std::vector<std::pair<std::string, eval::Reading>> worked_out_;
  std::string identity_;
};

}  // namespace gareum_learn::replay
