// The deferred-learning hand-off: taking queued choices as a batch, confirming it, and installing a snapshot.
#include "prefs.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <ostream>

namespace gareum::prefs {
namespace {

// Moves learning in and out of a live store in steps that another thread can prepare or finish.
// Queued choices leave as a batch stamped with the store's identity and generation, and confirming
// applies them only if that stamp still matches. Replacement content is built in a private
// temporary store and later swapped in under a lock attempt that does not wait. A mismatch in
// version or generation turns the work away, so callers must be ready to start again.
constexpr std::uint64_t kLastGeneration = std::numeric_limits<std::uint64_t>::max();

// Marks the store's state as in doubt when an exception leaves the scope, as the waiting guard does.
class DoubtOnThrow {
 public:
  // The count at entry is the baseline, so exceptions already in flight do not raise the flag.
  explicit DoubtOnThrow(bool& in_doubt) : in_doubt_(in_doubt), exceptions_(std::uncaught_exceptions()) {}
  ~DoubtOnThrow() {
    if (std::uncaught_exceptions() > exceptions_)
      in_doubt_ = true;
  }
  DoubtOnThrow(const DoubtOnThrow&) = delete;
  DoubtOnThrow& operator=(const DoubtOnThrow&) = delete;

 private:
  bool& in_doubt_;
  int exceptions_;
};

// A local choice must already be in the form the queue holds.
bool storable(const LearningChoice& choice) {
  if (!valid_context(choice.context))
    return false;
  // Normalizing must change nothing: "ab," would become "ab" and is therefore refused, not
  // repaired.
  auto word = normalize(choice.raw, choice.keys);
  return word && word->raw == choice.raw && word->keys == choice.keys;
}

}  // namespace

LearningBatch::LearningBatch(std::uint64_t owner,
                             std::vector<LearningChoice> choices,
                             std::uint64_t generation)
    : owner_(owner), choices_(std::make_shared<Choices>()), generation_(generation) {
  choices_->list = std::move(choices);
}

std::ostream& operator<<(std::ostream& out, const LearningBatch&) {
  return out << "LearningBatch { redacted }";
}

// Runs the entries through a temporary store, so restore's checks, cut and stamping apply without
// touching the live one. The export is ordered oldest first, which the counter below relies on.
PreparedLearning PreparedLearning::new_(const std::vector<LearnedWord>& words) {
  WordPreferences temporary;
  temporary.restore(words);
  Export exported = temporary.export_();
  PreparedLearning prepared;
  prepared.words.reserve(exported.words.size());
  for (LearnedWord& word : exported.words) {
    // Stamps ascend, so the last one is the counter that handed it out.
    prepared.counter = word.sequence;
    std::string key = entry_key(word.raw, word.keys, word.context);
    prepared.words.insert_or_assign(std::move(key), std::move(word));
  }
  return prepared;
}

PreparedLearning PreparedLearning::with_legacy(const std::vector<LearnedWord>& first,
                                               const std::vector<LearnedWord>& second) {
  WordMap merged;
  std::int64_t running = 0;
  // new_ stamps each list from 1, so the running number is needed to place the second list after
  // the first. Lists of 2 and 3 entries get 1, 2 and 3, 4, 5.
  for (const std::vector<LearnedWord>* list : {&first, &second}) {
    PreparedLearning part = new_(*list);
    std::vector<LearnedWord*> order;
    order.reserve(part.words.size());
    for (auto& item : part.words)
      order.push_back(&item.second);
    std::sort(order.begin(), order.end(),
              [](const LearnedWord* a, const LearnedWord* b) { return a->sequence < b->sequence; });
    for (LearnedWord* word : order) {
      word->sequence = ++running;
      // The key is built before the record is moved from.
      std::string key = entry_key(word->raw, word->keys, word->context);
      merged.insert_or_assign(std::move(key), std::move(*word));
    }
  }
  std::vector<LearnedWord> entries;
  entries.reserve(merged.size());
  for (auto& item : merged)
    entries.push_back(std::move(item.second));
  // The merged map can exceed 1024 entries; this pass then cuts the lowest stamps, so the oldest
  // of the first list go first. It also sorts by stamp, so the map's arbitrary order does no harm.
  return new_(entries);
}

std::optional<LearningBatch> WordPreferences::take_learning() {
  Guard guard(*this);
  std::vector<LearningChoice> taken = std::move(inner_.pending);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  inner_.pending.clear();
  // Reading the mark also resets it: after an overflow this call returns nothing, but queueing can
  // start again.
  bool overflowed = std::exchange(inner_.overflowed, false);
  if (overflowed || taken.empty())
    return std::nullopt;
  return LearningBatch(identity_, std::move(taken), inner_.generation);
}

Confirmation WordPreferences::confirm_learning_with_status(const LearningBatch& batch) {
  // Returns before touching the list, so a batch offered to the wrong store can still be confirmed
  // by its owner.
  if (batch.owner_ != identity_ || !batch.choices_)
    return Unavailable{};
  Guard guard(*this);
  std::optional<std::vector<LearningChoice>> taken;
  {
    std::lock_guard<std::mutex> batch_lock(batch.choices_->mutex);
    // The swap leaves the shared list empty before freshness is checked, so a stale batch is used
    // up too and a second attempt gets Unavailable. The batch mutex is taken inside the store's
    // mutex; keep that order.
    taken.swap(batch.choices_->list);
  }
  if (!taken)
    return Unavailable{};

  // An undo, forget, clear, restore, install or changed switch since the batch was taken has moved
  // the generation, and the batch is dropped whole.
  bool fresh = inner_.generation == batch.generation_ && inner_.generation < kLastGeneration &&
               inner_.deferred && inner_.enabled && inner_.recording;
  if (!fresh)
    return Dropped{taken->size()};
  // Each choice becomes its own undo group and moves the version by one.
  for (const LearningChoice& choice : *taken)
    inner_.remember(choice);
  return Applied{std::move(*taken)};
}

std::vector<LearningChoice> WordPreferences::confirm_learning(const LearningBatch& batch) {
  Confirmation confirmation = confirm_learning_with_status(batch);
  if (auto* applied = std::get_if<Applied>(&confirmation))
    return std::move(applied->choices);
  return {};
}

std::optional<std::pair<bool, bool>> WordPreferences::try_learning_flags() const {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  // The doubt flag is read only once the lock is owned. The second flag returned is the inverse of
  // recording.
  if (!lock.owns_lock() || in_doubt_)
    return std::nullopt;
  return std::pair<bool, bool>(inner_.enabled, !inner_.recording);
}

InstallStatus WordPreferences::try_install_snapshot_with_local(std::uint32_t expected_version,
                                                               PreparedLearning& snapshot,
                                                               const std::vector<LearningChoice>& local) {
  // Checked before the lock attempt, so normalizing up to 64 choices does not hold up the store.
  if (local.size() > kMaxLocalChoices || !std::all_of(local.begin(), local.end(), storable))
    return InstallStatus::Rejected;

  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || in_doubt_)
    return InstallStatus::Busy;
  // Declared after the lock and so destroyed before it, which keeps the write to the flag under
  // the mutex.
  DoubtOnThrow doubt(in_doubt_);
  // Waiting choices or an overflow mark block the install, because the invalidation below would
  // discard them.
  if (inner_.version != expected_version || !inner_.pending.empty() || inner_.overflowed)
    return InstallStatus::Rejected;

  inner_.invalidate_confirmations();
  // Swapping avoids copying and leaves the old entries to be freed by the snapshot's owner. The
  // counter must travel with its words, or new stamps could fall below existing ones.
  std::swap(inner_.words, snapshot.words);
  std::swap(inner_.history, snapshot.history);
  std::swap(inner_.counter, snapshot.counter);
  for (const LearningChoice& choice : local)
    inner_.remember(choice);
  // With 3 local choices the version rises by 4: one for each choice and one for the swap.
  ++inner_.version;
  return InstallStatus::Installed;
}

InstallStatus WordPreferences::try_install_snapshot(std::uint32_t expected_version,
                                                    PreparedLearning& snapshot) {
  return try_install_snapshot_with_local(expected_version, snapshot, {});
}

}  // namespace gareum::prefs
