// The observer of the word being typed, which hands finished words on as adaptive typing evidence.
// This is the key handling's side of adaptive learning: it records only key strings and the words
// they settled into, and only words whose commit was seen in the document.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::app {

// One observed word.
struct AdaptiveEvidence {
  std::string kind;  // "typing" or "manual_choice"
  std::optional<std::string> keys;
  std::optional<std::string> word;
  int words = 0;
  int automaticFlips = 0;
  int retypes = 0;
  int manualChoices = 0;
  bool operator==(const AdaptiveEvidence&) const = default;
};

class AdaptiveWordObservation {
 public:
  enum class Action { text, manual, semicolon, backspace, boundary, cancel };
  using Emit = std::function<void(const AdaptiveEvidence&)>;

  explicit AdaptiveWordObservation(Emit emit) : emit_(std::move(emit)) {}

  // Before the engine handles a key: starts, extends, ends or discards the observed word.
  void prepare(Action action, std::string_view key, bool composing, bool allowed, bool reserved);
  // After the result was applied: a finished word whose commit was verified is handed on.
  void displayed(std::string_view marked,
                 std::string_view commit,
                 bool korean,
                 bool successful,
                 bool verifiedCommit);
  void discard();
  bool matchesKeys(std::string_view keys) const { return !keys_.empty() && keys_ == keys; }
  // A word is active and its commit still needs to be seen in the document.
  bool needsCommitVerification() const { return ending_ && !keys_.empty(); }
  // Keys of printable ASCII and a word without white space, both 1 to 32 long.
  static bool valid(std::string_view keys, std::string_view word);

 private:
  Emit emit_;
  std::string keys_;
  bool ending_ = false;
  int retypes_ = 0;
  int manual_ = 0;
};

}  // namespace gareum::app
