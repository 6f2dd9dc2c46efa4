// The word in progress: its keys, its context, the user's choice for it and its cached reading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detector.h"
#include "exceptions.h"
#include "prefs.h"
#include "shortcuts.h"

namespace gareum::composition {

// What precedes the word on its line; a language is true for Korean.
struct Line {
  bool after_text = false;    // the word follows other text directly
  bool after_edit = false;    // the text before the caret was edited outside the session
  bool after_symbol = false;  // the word starts right after a passed-through symbol
  std::optional<bool> language;

  bool operator==(const Line&) const = default;
};

// The word as it was before the Space that committed it.
struct Snapshot {
  std::string raw;
  std::string keys;
  std::optional<bool> forced;
  prefs::ContextKey context;
  std::optional<bool> previous_language;
  std::optional<bool> caret_language;
  std::string caret_tail;
  std::optional<bool> last_reading;
  std::vector<std::optional<bool>> reading_history;
  Line line;
  bool learned = false;  // its commit taught the preferences

  bool operator==(const Snapshot&) const = default;
};

// What learning at a commit did.
struct Accepted {
  bool unlearned = false;  // a learning carried by a restored word was withdrawn
  bool selection = false;  // the forced choice was remembered
  bool held = false;       // the learning carried by a restored word still holds
};

class Composition {
 public:
  // An empty word over the shared detector, with fresh, empty exception lists and shortcuts.
  explicit Composition(std::shared_ptr<detector::Detector> detector);

  const std::string& raw() const { return raw_; }
  const std::string& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

  // Editing the word.
  void append(char character, char key);
  // Undoes a ";" flip right after it, else removes the last key.
  void backspace();
  // ";" in automatic mode: flips the reading inside a word, or types itself.
  void semicolon(char key = ';');
  void force(bool korean);
  void toggle();
  void clear_choice();
  void clear();
  void clear_flip_mark() { flip_mark_ = false; }

  // Context and settings; each drops what it invalidates.
  const Line& line() const { return line_; }
  void set_line(const Line& line);
  void set_baseline(std::optional<bool> baseline);
  void set_strict(bool strict);
  void set_context_decoding(bool enabled);
  void set_ms_clusters(bool enabled);
  void set_search_field(bool search);
  void set_replay_check(bool on) { replay_check_ = on; }
  void set_caret_text(std::string_view text);
  void set_caret_language(std::optional<bool> language);
  void set_number_before(std::string number);
  void set_context(std::string context);
  void set_context(prefs::ContextKey context);
  void set_previous_language(std::optional<bool> language);
  void set_spaced_number(bool spaced);
  void clear_last_reading();
  void reset_context(std::string_view committed, bool with_space);

  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);

  // Learning from the word at its commit; clears the word and makes its text the previous word.
  Accepted accept_commit(bool with_space);
  // Offers the forced choice to the preferences, once per word; true when it was recorded.
  bool confirm_selection();
  bool remember_explicit(std::string_view raw, std::string_view keys, bool korean, std::string_view context);

  // The reading of the word now; cached until something it rests on changes, and valid until then.
  const detector::Decision& current();
  // The Korean reading of `current`.
  std::string korean();
  // The `korean` flag the automatic reading reaches when the word is typed again key by key.
  bool automatic_korean_replayed();
  // A keep-list word typed with a Korean particle or ending after it.
  static std::optional<detector::Decision> kept_with_ending(const detector::Detector& detector,
                                                            const exceptions::Exceptions& exceptions,
                                                            std::string_view raw,
                                                            std::string_view keys);

  const std::string& context() const { return context_.value(); }
  const prefs::ContextKey& context_key() const { return context_; }
  const std::string& caret_tail() const { return caret_tail_; }
  const std::string& number_before() const { return number_before_; }
  std::optional<bool> forced() const { return forced_; }
  std::optional<bool> previous_language() const { return previous_language_; }
  std::optional<bool> caret_language() const { return caret_language_; }
  std::optional<bool> baseline() const { return baseline_; }
  std::optional<bool> last_reading() const { return last_reading_; }
  bool strict() const { return strict_; }
  bool context_decoding() const { return context_decoding_; }
  bool ms_clusters() const { return ms_clusters_; }
  bool search_field() const { return search_field_; }
  bool spaced_number() const { return spaced_number_; }
  bool flip_mark() const { return flip_mark_; }

  detector::Detector& detector() const { return *detector_; }
  const std::shared_ptr<detector::Detector>& shared_detector() const { return detector_; }
  const std::shared_ptr<exceptions::Exceptions>& exceptions() const { return exceptions_; }
  const std::shared_ptr<shortcuts::Shortcuts>& shortcuts() const { return shortcuts_; }

 private:
  struct Remembered {
    std::string raw;
    std::string keys;
    bool korean = false;
  };

  void drop_cache() { cached_.reset(); }
  void forget_readings();
  detector::Decision compute(bool& skipped_context);
  std::string_view lookup_context(bool& skipped);
  std::string_view step_context();
  detector::Decision decide(std::string_view context);
  detector::Decision decide_on(std::string_view raw, std::string_view keys, std::string_view context);
  void apply_baseline(detector::Decision& decision);
  void continue_caret_word(detector::Decision& decision);
  void apply_shortcut(detector::Decision& decision);

  std::string raw_;
  std::string keys_;
  prefs::ContextKey context_;
  std::string caret_tail_;
  std::vector<std::optional<bool>> reading_history_;
  std::string number_before_;
  std::optional<detector::Decision> cached_;
  std::uint32_t preferences_version_ = 0;
  std::uint32_t exceptions_version_ = 0;
  std::uint32_t shortcuts_version_ = 0;
  std::optional<Remembered> remembered_;
  std::shared_ptr<detector::Detector> detector_;
  std::shared_ptr<exceptions::Exceptions> exceptions_;
  std::shared_ptr<shortcuts::Shortcuts> shortcuts_;
  bool flip_mark_ = false;
  bool confirmed_ = false;
  bool strict_ = false;
  bool ms_clusters_ = false;
  bool context_decoding_ = false;
  bool replay_check_ = false;
  bool spaced_number_ = false;
  Line line_;
  bool search_field_ = false;
  std::optional<bool> forced_;
  std::optional<bool> saved_forced_;
  std::optional<bool> previous_language_;
  std::optional<bool> caret_language_;
  std::optional<bool> baseline_;
  std::optional<bool> last_reading_;
};

}  // namespace gareum::composition
