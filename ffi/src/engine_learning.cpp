// The engine's operations on learned words, the learning hand-off and the per-application adaptation.
#include "detector.h"
#include "engine.h"
#include "hangul.h"

namespace gareum::engine {

// Passes the engine's learned-word and learning hand-off calls on to the store behind prefs_, and
// manages the per-application adaptation kept in adaptation_. The store calls take no engine lock
// here, while the shown uses of adaptation_ hold adaptation_mutex_. Changing the adaptation or its
// switch is followed by apply_bias(), called once that mutex has been released, and
// adaptive_bias() reads the bias back from the session's scorer under the session lock.
void Engine::set_learning_enabled(bool enabled) {
  prefs_->set_enabled(enabled);
}

bool Engine::learning_enabled() const {
  return prefs_->enabled();
}

void Engine::set_learning_paused(bool paused) {
  // The store keeps the opposite sense, recording rather than paused, so the flag is inverted here
  // and again in learning_paused().
  prefs_->set_recording(!paused);
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] bool Engine::learning_paused() const {
  return !prefs_->recording();
}

std::uint32_t Engine::learned_count() const {
  return static_cast<std::uint32_t>(prefs_->count());
}

// Folds the store's per-context entries into one item per word. With entries stored as (x, context
// a), (y, no context), (x, context b), the backward walk gives x with 2 contexts, then y with 0.
std::vector<LearnedItem> Engine::learned_words() const {
  std::vector<prefs::LearnedWord> entries = prefs_->export_().words;
  std::vector<LearnedItem> items;
  // Newest first: a word's first entry met gives its side, each further context entry one more count.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // An entry with an empty context is the word on its own; it still creates an item but adds
    // nothing to the context count.
    std::uint32_t context = entry->context.empty() ? 0 : 1;
    bool found = false;
    for (LearnedItem& item : items) {
      // Both the raw text and the keys must match, so the same raw text learned with different
      // keys stays as separate items.
      if (item.raw == entry->raw && item.keys == entry->keys) {
        item.contexts += context;
        found = true;
        break;
      }
    }
    // Side and composed text are fixed here by the newest entry; older entries that match add to
    // contexts and change nothing else.
    if (!found)
      items.push_back(
          LearnedItem{entry->raw, entry->keys, hangul::compose(entry->keys), entry->korean, context});
  }
  return items;
}

std::uint32_t Engine::forget_word(std::string_view raw, std::string_view keys) {
  return static_cast<std::uint32_t>(prefs_->forget(raw, keys));
}

void Engine::clear_learning() {
  prefs_->clear();
}

bool Engine::undo_learning() {
  return prefs_->undo_last();
}

bool Engine::can_undo_learning() const {
  return prefs_->can_undo();
}

void Engine::set_adaptive_enabled(bool enabled) {
  // Stored before apply_bias() so that call already finds the new setting.
  adaptive_enabled_.store(enabled);
  apply_bias();
}

bool Engine::adaptive_enabled() const {
  return adaptive_enabled_.load();
}

std::uint32_t Engine::adaptive_app_count() const {
  std::lock_guard lock(adaptation_mutex_);
  return static_cast<std::uint32_t>(adaptation_.size());
}

double Engine::adaptive_bias() const {
  std::lock_guard lock(session_mutex_);
  return session_.detector().scorer().bias();
}

void Engine::clear_adaptive() {
  {
    std::lock_guard lock(adaptation_mutex_);
    adaptation_.clear();
  }
  apply_bias();
}

bool Engine::forget_adaptive_app(std::string_view app) {
  // Declared outside the locked block so the result outlives the lock. The bias is applied again
  // even when the application was not found.
  bool forgotten = false;
  {
    std::lock_guard lock(adaptation_mutex_);
    forgotten = adaptation_.forget(app);
  }
  apply_bias();
  return forgotten;
}

std::optional<prefs::LearningBatch> Engine::take_learning() {
  return prefs_->take_learning();
}

// Takes no argument and passes true, so calling it again asks for the same state.
void Engine::defer_learning() {
  prefs_->defer_learning(true);
}

std::vector<prefs::LearningChoice> Engine::confirm_learning(const prefs::LearningBatch& batch) {
  return prefs_->confirm_learning(batch);
}

prefs::Confirmation Engine::confirm_learning_with_status(const prefs::LearningBatch& batch) {
  return prefs_->confirm_learning_with_status(batch);
}

std::optional<std::pair<bool, bool>> Engine::try_learning_flags() const {
  return prefs_->try_learning_flags();
}

// The prepared snapshot is passed by non-const reference, so the store may change it; do not
// assume it is intact after the call.
prefs::InstallStatus Engine::try_install_learning(std::uint32_t expected_version,
                                                  prefs::PreparedLearning& prepared) {
  return prefs_->try_install_snapshot(expected_version, prepared);
}

prefs::InstallStatus Engine::try_install_learning_with_local(
    std::uint32_t expected_version,
    prefs::PreparedLearning& prepared,
    const std::vector<prefs::LearningChoice>& local) {
  return prefs_->try_install_snapshot_with_local(expected_version, prepared, local);
}

// Hands out the entries ungrouped and in the store's own order, so a word with several contexts
// can appear several times. learned_words() is the grouped view.
std::vector<prefs::LearnedWord> Engine::learning_entries() const {
  return prefs_->export_().words;
}

std::uint32_t Engine::learning_version() const {
  return prefs_->version();
}

}  // namespace gareum::engine
