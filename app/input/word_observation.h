// The typing-evidence record and the observation of the word being typed: automatic language flips,
// retypes and a language chosen by hand, handed to a sink when the word is committed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::app {

struct AdaptiveEvidence {
  std::string kind;  // "metrics" or "manual_choice"
  std::optional<std::string> keys;
  std::optional<std::string> word;
  std::int64_t words = 0;
  std::int64_t automaticFlips = 0;
  std::int64_t retypes = 0;
  std::int64_t manualChoices = 0;

  // The two shapes of records: the metrics of words, and a word whose language was chosen by hand.
  static AdaptiveEvidence metrics(std::int64_t words,
                                  std::int64_t flips,
                                  std::int64_t retypes,
                                  std::int64_t manual) {
    AdaptiveEvidence evidence;
    evidence.kind = "metrics";
    evidence.words = words;
    evidence.automaticFlips = flips;
    evidence.retypes = retypes;
    evidence.manualChoices = manual;
    return evidence;
  }
  static AdaptiveEvidence manualChoice(std::string keys, std::string word) {
    AdaptiveEvidence evidence;
    evidence.kind = "manual_choice";
    evidence.keys = std::move(keys);
    evidence.word = std::move(word);
    return evidence;
  }

  bool operator==(const AdaptiveEvidence&) const = default;
};

// Follows one word at a time for the key-handling core, on the main thread; keeps no history.
class AdaptiveWordObservation {
 public:
  enum class Action { text, manual, semicolon, backspace, boundary, cancel };
  using Emit = std::function<void(const AdaptiveEvidence&)>;

  static constexpr std::size_t mostKeys = 64;

  explicit AdaptiveWordObservation(Emit emit) : emit_(std::move(emit)) {}

  // Before the engine handles a key.
  void prepare(Action action, std::string_view key, bool composing, bool allowed, bool reserved);
  // After the engine's result for that key was applied.
  void displayed(std::string_view marked,
                 std::string_view commit,
                 bool korean,
                 bool successful,
                 bool verifiedCommit);

  // A word is active, still lexical and its language was chosen by hand.
  bool needsCommitVerification() const { return active_ && lexical_ && manual_; }
  // The word is still lexical and its keys are exactly `keys`.
  bool matchesKeys(std::string_view keys) const { return lexical_ && keys_ == keys; }
  void discard();

  // Whether keys and word may form a manual-choice record: 1 to 64 ASCII letter keys, and a word of
  // 1 to 24 Hangul syllables and ASCII letters, a lone character being a syllable.
  static bool valid(std::string_view keys, std::string_view word);
  static bool letter(unsigned char byte) { return static_cast<unsigned>(byte & ~0x20u) - 65u <= 25u; }

 private:
  Emit emit_;
  bool active_ = false;
  std::string keys_;
  bool lexical_ = true;
  bool manual_ = false;
  bool deleted_ = false;
  std::optional<bool> lastKorean_;
  Action action_ = Action::cancel;
  std::int64_t flips_ = 0;
  std::int64_t retypes_ = 0;
};

}  // namespace gareum::app
