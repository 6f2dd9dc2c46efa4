// The engine object: the typing session, learned preferences, adaptation and autocorrect behind their locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adaptive.h"
#include "autocorrect.h"
#include "prefs.h"
#include "records.h"
#include "session.h"
#include "store.h"
#include "types.h"

namespace gareum::engine {

// Every operation is a synchronous call on the caller's thread. Locks nest only in the order
// session -> active_app -> adaptation -> preferences, and store -> preferences; table and groups are
// held alone and briefly.
class Engine {
 public:
  // `home` is the user's home folder, `store_path` the learning file. Never fails: unreadable files are
  // reported by store_error() and adaptive_error().
  static std::shared_ptr<Engine> new_(std::string_view home, std::string_view store_path);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The learning file and adaptive.json.
  std::string save();
  std::string reload_learning();
  std::string store_error() const;
  std::string adaptive_error() const;
  void set_active_app(std::string_view app);
  // The next guarded call fails as if the session had faulted.
  void fail_next_call_for_testing();

  // Typing.
  KeyResult handle(KeyKind kind, std::string_view raw, std::string_view key);
  KeyResult commit_pending();
  void cancel();
  bool is_composing() const;
  KeyResult reconvert();
  std::optional<Reconversion> reconversion() const;
  void forget_reconversion();
  KeyResult reopen_word();
  bool reopen_ready() const;
  KeyResult undo_space();
  bool space_undo_ready() const;
  void forget_lookback();
  void clear_reservation();
  std::optional<bool> reserved() const;
  KeyResult set_mode(InputMode mode);
  InputMode mode() const;
  KeyResult set_keyboard(KeyboardKind kind);
  KeyboardKind keyboard() const;
  KeyResult set_paused(bool paused);
  bool paused() const;
  KeyResult set_context_decoding(bool enabled);
  bool context_decoding() const;
  std::optional<bool> hybrid_korean() const;

  // Options.
  // Returns the preset name applied: "conservative", "aggressive" or "balanced".
  std::string set_sensitivity(std::string_view name);
  std::string sensitivity() const;
  void set_switch_kind(SwitchKind kind);
  SwitchKind switch_kind() const;
  void set_auto_lock(bool enabled);
  bool auto_lock() const;
  void set_lookback(bool enabled);
  void set_space_undo(bool enabled);
  void set_strict(bool strict);
  void set_search_field(bool search);
  void set_semicolon_shortcut(bool enabled);
  void set_delete_syllable(bool enabled);
  void set_ms_clusters(bool enabled);
  void set_deleted_choice_reserved(bool enabled);
  void set_caret_text(std::string_view text);
  void set_autocorrect_groups(bool spelling, bool loanword, bool optional, bool user, bool english);

  // Learned words and the per-application adaptation; none of these writes a file.
  void set_learning_enabled(bool enabled);
  bool learning_enabled() const;
  void set_learning_paused(bool paused);
  bool learning_paused() const;
  std::uint32_t learned_count() const;
  // One item per word, newest first.
  std::vector<LearnedItem> learned_words() const;
  std::uint32_t forget_word(std::string_view raw, std::string_view keys);
  void clear_learning();
  bool undo_learning();
  bool can_undo_learning() const;
  void set_adaptive_enabled(bool enabled);
  bool adaptive_enabled() const;
  std::uint32_t adaptive_app_count() const;
  double adaptive_bias() const;
  void clear_adaptive();
  bool forget_adaptive_app(std::string_view app);

  // The deferred-learning hand-off; not offered to the front end.
  std::optional<prefs::LearningBatch> take_learning();
  void defer_learning();
  std::vector<prefs::LearningChoice> confirm_learning(const prefs::LearningBatch& batch);
  prefs::Confirmation confirm_learning_with_status(const prefs::LearningBatch& batch);
  std::optional<std::pair<bool, bool>> try_learning_flags() const;
  prefs::InstallStatus try_install_learning(std::uint32_t expected_version,
                                            prefs::PreparedLearning& prepared);
  prefs::InstallStatus try_install_learning_with_local(std::uint32_t expected_version,
                                                       prefs::PreparedLearning& prepared,
                                                       const std::vector<prefs::LearningChoice>& local);
  std::vector<prefs::LearnedWord> learning_entries() const;
  std::uint32_t learning_version() const;

  // Text tools; only the autocorrect family reads engine state.
  std::string flip(std::string_view text) const;
  std::string romanize(std::string_view text, bool name) const;
  std::string numbers_to_korean(std::string_view text, bool formal) const;
  TextCountInfo count_text(std::string_view text) const;
  // Empty unless `syllable` is exactly one character.
  std::vector<std::string> hanja(std::string_view syllable, bool extended) const;
  std::string word_hangul(std::string_view text) const;
  std::string word_keys(std::string_view text) const;
  std::string autocorrect(std::string_view text) const;
  AutocorrectCounts autocorrect_counts() const;
  // One line per table entry: state, group, "wrong → right", kind, tab-separated.
  std::string autocorrect_source() const;
  // Autocorrect and spacing piece by piece, then the unambiguous usage rules over the whole text.
  std::string fix_text(std::string_view text) const;
  std::optional<UsageFix> usage_fix(std::string_view text, bool open) const;
  std::string correct_spacing(std::string_view text) const;

  // Exception lists, the user dictionary and text-replacement shortcuts.
  // One entry per line of a list file; blank lines and "#" comments skipped.
  std::vector<std::string> parse_list(std::string_view text) const;
  // Replaces both lists at once: the user's own merged with the dictionary's.
  void set_exceptions(const std::vector<std::string>& keep, const std::vector<std::string>& convert);
  std::vector<std::string> keep_list() const;
  std::vector<std::string> convert_list() const;
  // Installs the dictionary's fixes and never-corrected words; its keep and convert words are only
  // returned, for the front end to merge into set_exceptions.
  DictionaryInfo load_user_dictionary(std::string_view body);
  // The dictionary text inside a downloaded body.
  std::string extract_dictionary_text(std::string_view body) const;
  // An empty list turns the shortcut readings off.
  void set_replacement_shortcuts(const std::vector<std::string>& shortcuts);

  // Multi-device sync and the settings bundle. They change the live words, lists and adaptation in
  // memory only; the next save writes them.
  SyncOutcome sync(std::string_view folder,
                   std::string_view device,
                   std::string_view label,
                   std::string_view platform,
                   const std::vector<std::string>& keep,
                   const std::vector<std::string>& convert,
                   std::string_view settings);
  std::vector<SyncCandidate> sync_candidates(std::string_view home) const;
  std::string new_sync_device_id(std::string_view seed) const;
  // "Gareum/sync", the folder a sync uses inside the chosen cloud folder.
  std::string sync_subfolder() const;
  // Never fails: settings that are not a JSON object travel as an empty one.
  std::string export_bundle(std::string_view settings) const;
  ImportResult import_bundle(std::string_view text);

  // Runs `inspect` on the session under the session lock; for tests and diagnostics.
  template <class Inspect>
  auto inspect_session(Inspect&& inspect) const {
    std::lock_guard lock(session_mutex_);
    return inspect(static_cast<const session::Session&>(session_));
  }

 private:
  Engine(std::string_view home, const std::filesystem::path& store_path, adaptive::Loaded adaptation);

  template <class Operation>
  KeyResult guarded(Operation&& operation);
  // Recomputes the scorer's bias from the active application's counts.
  void apply_bias();
  // After a response that changed the preferences: counts the correction for the active application.
  // The caller holds the session lock.
  void record_correction(session::Session& session);
  std::pair<std::shared_ptr<const autocorrect::Table>, autocorrect::Groups> corrector() const;

  std::filesystem::path adaptive_path_;
  std::shared_ptr<prefs::WordPreferences> prefs_;

  mutable std::mutex adaptation_mutex_;
  adaptive::Adaptation adaptation_;
  std::uint64_t saved_revision_ = 0;

  mutable std::mutex adaptive_error_mutex_;
  std::string adaptive_error_;

  mutable std::mutex store_mutex_;
  store::Store store_;
  // Why the live words are not the learning file's (it could not be read at start or at the last
  // reload); guarded by store_mutex_. Survives saves, so a sync never publishes the gap as removals.
  std::string learning_error_;

  mutable std::mutex session_mutex_;
  session::Session session_;

  mutable std::mutex sensitivity_mutex_;
  std::string sensitivity_ = "balanced";

  mutable std::mutex table_mutex_;
  // The autocorrect table in force; none stands for the built-in table, taken at the first correction
  // so that making an engine does not wait for it.
  mutable std::shared_ptr<const autocorrect::Table> table_;

  mutable std::mutex groups_mutex_;
  autocorrect::Groups groups_;

  mutable std::mutex active_app_mutex_;
  std::string active_app_;

  std::atomic<bool> fail_next_{false};
  std::atomic<bool> adaptive_enabled_{true};
};

// The KeyResult of a session response.
KeyResult to_key_result(session::Response response);

// The label of each printable ASCII key from U+0020 to U+007E composed alone on the layout.
std::vector<std::string> keyboard_preview_labels(KeyboardKind keyboard);

// Builds the process-wide tables every engine uses (the lexicon, the scorer's model, the built-in
// autocorrect table, the digest) side by side, so that a start can build them beside other work; an
// engine made meanwhile waits for what is still being built.
void prepare_tables();

}  // namespace gareum::engine
