// Learned word preferences: which language the user chose for a key sequence, with and without context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace gareum::prefs {

constexpr std::size_t kMaxWords = 1024;
constexpr std::size_t kMaxHistory = 20;
constexpr std::size_t kMaxPending = 8;
constexpr std::size_t kMaxWordUnits = 64;
constexpr std::size_t kMaxLocalChoices = 64;

// One remembered entry; the fields keep this order wherever the record is written out.
struct LearnedWord {
  std::string raw;
  std::string keys;
  bool korean = false;
  std::int64_t sequence = 0;
  std::string context;
  double korean_weight = 0.0;
  double english_weight = 0.0;

  bool operator==(const LearnedWord&) const = default;
};

// The answer of a lookup; all flags false when nothing is known.
struct Lookup {
  bool found = false;
  bool korean = false;
  bool from_context = false;
  bool undecided = false;

  bool operator==(const Lookup&) const = default;
};

// The storable form of a raw text and key sequence.
struct Normalized {
  std::string word_key;  // raw TAB keys
  std::string raw;
  std::string keys;
};

// Cuts trim punctuation from both ends (as `raw` decides) and keeps the pair only when 1 to 64 ASCII
// letters remain in both; lengths are compared in UTF-16 code units.
std::optional<Normalized> normalize(std::string_view raw, std::string_view keys);

// The lowercase hex SHA-256 of a preceding word of 1 to 64 Hangul syllables or ASCII letters, else "".
std::string context_key(std::string_view word);

// The `context_key` of a word, hashed only when first read: most words are never looked up in context.
class ContextKey {
 public:
  ContextKey() = default;
  static ContextKey of_key(std::string key);
  static ContextKey of_word(std::string_view word);

  const std::string& value() const;
  bool empty() const { return hashed_ ? key_.empty() : false; }

  bool operator==(const ContextKey& other) const;

 private:
  mutable std::string key_;  // the word itself until hashed
  mutable bool hashed_ = true;
};

// Whether `context` is "" or 64 characters of 0-9 and a-f.
bool valid_context(std::string_view context);

// raw TAB keys TAB context: the key of one entry.
std::string entry_key(std::string_view raw, std::string_view keys, std::string_view context);

// One undoable change of one entry.
struct Change {
  std::string key;
  std::optional<LearnedWord> before;   // absent when the change created the entry
  std::optional<LearnedWord> evicted;  // an entry removed to make room
};

// The changes made by one recorded choice, in the order they were made.
using ChangeGroup = std::vector<Change>;

using WordMap = std::unordered_map<std::string, LearnedWord>;

// One choice waiting in the deferred queue.
struct LearningChoice {
  std::string raw;
  std::string keys;
  std::string context;
  bool korean = false;

  bool operator==(const LearningChoice&) const = default;
};

// Prints "LearningChoice { redacted }": the user's words never reach a log.
std::ostream& operator<<(std::ostream& out, const LearningChoice& choice);

// The state behind the store's mutex.
struct Inner {
  std::deque<ChangeGroup> history;  // oldest first
  std::vector<LearningChoice> pending;
  WordMap words;
  std::int64_t counter = 0;
  std::uint64_t generation = 0;
  std::uint32_t version = 0;  // wraps
  bool enabled = true;
  bool recording = true;
  bool deferred = false;
  bool overflowed = false;

  // Applies a normalized choice: the context-free entry, then the contextual one, as one undo group.
  void remember(const LearningChoice& choice);
  // Records one choice into one entry, appending the change to `group`.
  void update(const std::string& raw,
              const std::string& keys,
              bool korean,
              const std::string& context,
              ChangeGroup& group);
  // Puts back what `group` changed, last change first.
  void revert(const ChangeGroup& group);
  // Drops queued choices and makes every taken batch stale.
  void invalidate_confirmations();
};

// The entries, oldest first, with the version they were copied at.
struct Export {
  std::vector<LearnedWord> words;
  std::uint32_t version = 0;
};

// The choices handed out by one take_learning. Copies share one guarded list, and confirming takes the
// choices out of it, so a batch is applied at most once.
class LearningBatch {
 public:
  std::uint64_t owner() const { return owner_; }
  std::uint64_t generation() const { return generation_; }

 private:
  friend class WordPreferences;
  struct Choices {
    std::mutex mutex;
    std::optional<std::vector<LearningChoice>> list;
  };
  LearningBatch(std::uint64_t owner, std::vector<LearningChoice> choices, std::uint64_t generation);

  std::uint64_t owner_;
  std::shared_ptr<Choices> choices_;
  std::uint64_t generation_;
};

// Prints "LearningBatch { redacted }".
std::ostream& operator<<(std::ostream& out, const LearningBatch& batch);

// A whole replacement content, built off the live store's lock.
struct PreparedLearning {
  std::deque<ChangeGroup> history;  // always empty
  WordMap words;
  std::int64_t counter = 0;

  // Validated, cut to 1024 and stamped anew, as restore would.
  static PreparedLearning new_(const std::vector<LearnedWord>& words);
  // Both lists in one snapshot; an entry of the second replaces an equal-keyed one of the first.
  static PreparedLearning with_legacy(const std::vector<LearnedWord>& first,
                                      const std::vector<LearnedWord>& second);
};

// What confirming a batch did.
struct Applied {
  std::vector<LearningChoice> choices;
};
struct Dropped {
  std::size_t count = 0;
};
struct Unavailable {};  // another store's batch, or one already confirmed
using Confirmation = std::variant<Applied, Dropped, Unavailable>;

enum class InstallStatus { Installed, Rejected, Busy };

// The process's learned preferences; shared by reference count, every operation takes the mutex.
class WordPreferences {
 public:
  WordPreferences();
  WordPreferences(const WordPreferences&) = delete;
  WordPreferences& operator=(const WordPreferences&) = delete;

  // Unique among all stores this process ever creates.
  std::uint64_t identity() const { return identity_; }

  Lookup try_get(std::string_view raw, std::string_view keys, std::string_view context) const;
  std::optional<bool> try_get_global(std::string_view raw, std::string_view keys) const;

  // True when the choice was recorded, or queued while learning is deferred.
  bool remember(std::string_view raw, std::string_view keys, bool korean, std::string_view context);
  bool remember_global(std::string_view raw, std::string_view keys, bool korean);

  // Withdraws the last recorded choice when it was about this word.
  bool unlearn_last(std::string_view raw, std::string_view keys);
  bool undo_last();
  bool can_undo() const;

  // Removes the word in every context; returns how many entries went.
  std::size_t forget(std::string_view raw, std::string_view keys);
  void clear();
  std::size_t count() const;

  Export export_() const;
  // Replaces the whole content; returns how many of the given entries were taken.
  std::size_t restore(const std::vector<LearnedWord>& words);

  bool enabled() const;
  void set_enabled(bool enabled);
  bool recording() const;
  void set_recording(bool recording);
  std::uint32_t version() const;
  void defer_learning(bool deferred);

  // The deferred-learning hand-off.
  std::optional<LearningBatch> take_learning();
  Confirmation confirm_learning_with_status(const LearningBatch& batch);
  // The applied choices; empty when the batch was dropped or unavailable.
  std::vector<LearningChoice> confirm_learning(const LearningBatch& batch);
  // (enabled, paused) without waiting; none while the mutex is held or the state is in doubt.
  std::optional<std::pair<bool, bool>> try_learning_flags() const;
  // Swaps in a prepared snapshot, then applies the local choices, without waiting for the mutex. The
  // snapshot receives the old content.
  InstallStatus try_install_snapshot_with_local(std::uint32_t expected_version,
                                                PreparedLearning& snapshot,
                                                const std::vector<LearningChoice>& local);
  InstallStatus try_install_snapshot(std::uint32_t expected_version, PreparedLearning& snapshot);

 private:
  friend struct WordPreferencesProbe;  // lets tests hold the mutex or mark the state in doubt

  // Holds the mutex; an exception leaving the locked region marks the state as in doubt.
  class Guard {
   public:
    explicit Guard(const WordPreferences& owner);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    const WordPreferences& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  const std::uint64_t identity_;
  mutable std::mutex mutex_;
  mutable bool in_doubt_ = false;  // an operation was cut short by an exception
  Inner inner_;
};

}  // namespace gareum::prefs
