// The engine's option setters and getters: sensitivity, switch behaviour, field flags and autocorrect groups.
#include "detector.h"
#include "engine.h"
#include "scorer.h"

namespace gareum::engine {

// Sets and reads the engine's options, nearly all of which live in the session and are touched
// under session_mutex_, so a change falls between two key operations and never inside one. The
// sensitivity name and the autocorrect groups sit outside the session, each with its own mutex.
// That lets their readers go on without waiting for a running key.
std::string Engine::set_sensitivity(std::string_view name) {
  scorer::Preset preset = scorer::preset_thresholds(name);
  {
    // The scorer belongs to the session's detector, so its thresholds change under the session
    // lock; the block ends before the next lock is taken, and the two are never held together.
    std::lock_guard lock(session_mutex_);
    session_.detector().scorer().configure(preset.korean, preset.english);
  }
  std::lock_guard lock(sensitivity_mutex_);
  sensitivity_ = preset.name;
  // Returns the name of the preset that was applied, not the argument, so a caller can tell which
  // one took effect.
  return preset.name;
}

std::string Engine::sensitivity() const {
  std::lock_guard lock(sensitivity_mutex_);
  return sensitivity_;
}

void Engine::set_switch_kind(SwitchKind kind) {
  std::lock_guard lock(session_mutex_);
  session_.set_switch_meaning(kind);
}

SwitchKind Engine::switch_kind() const {
  std::lock_guard lock(session_mutex_);
  return session_.switch_meaning();
}

void Engine::set_auto_lock(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_auto_lock(enabled);
}

bool Engine::auto_lock() const {
  std::lock_guard lock(session_mutex_);
  return session_.auto_lock();
}

void Engine::set_lookback(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_lookback(enabled);
}

void Engine::set_space_undo(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_space_undo(enabled);
}

void Engine::set_strict(bool strict) {
  std::lock_guard lock(session_mutex_);
  session_.set_strict(strict);
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void Engine::set_search_field(bool search) {
  std::lock_guard lock(session_mutex_);
  session_.set_search_field(search);
}

void Engine::set_semicolon_shortcut(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_semicolon_shortcut(enabled);
}

void Engine::set_delete_syllable(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_delete_syllable(enabled);
}

void Engine::set_ms_clusters(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_ms_clusters(enabled);
}

void Engine::set_deleted_choice_reserved(bool enabled) {
  std::lock_guard lock(session_mutex_);
  session_.set_deleted_choice_reserved(enabled);
}

void Engine::set_caret_text(std::string_view text) {
  std::lock_guard lock(session_mutex_);
  session_.set_caret_text(text);
}

void Engine::set_autocorrect_groups(bool spelling, bool loanword, bool optional, bool user, bool english) {
  // Replaces the whole set in one step under the lock, so corrector() copies either the old flags
  // or the new ones, never a mix. The flags are filled in by position and must follow the field
  // order of autocorrect::Groups.
  std::lock_guard lock(groups_mutex_);
  groups_ = autocorrect::Groups{spelling, loanword, optional, user, english};
}

}  // namespace gareum::engine
