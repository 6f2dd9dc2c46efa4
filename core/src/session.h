// The typing session: one key at a time into the word in progress, its commit and look-back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composition.h"
#include "detector.h"
#include "types.h"

namespace gareum::session {

// A printable ASCII character (U+0021..U+007E) or one of the ten named keys.
struct Key {
  enum class Kind {
    character,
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

  Kind kind = Kind::other;
  char character = 0;  // only for Kind::character

  static Key of(char c) { return Key{Kind::character, c}; }
  static Key named(Kind kind) { return Key{kind, 0}; }
  bool operator==(const Key&) const = default;
};

// The session key and the US-layout key character for a key of the given kind: a text key becomes
// a character only when `raw` and `key` are each one printable ASCII character, else Other.
std::pair<Key, char32_t> translate(KeyKind kind, std::string_view raw, std::string_view key);

// Text right before the caret to replace (`old` + commit) by (`new_` + commit).
struct Reconversion {
  std::string old;
  std::string new_;

  bool operator==(const Reconversion&) const = default;
};

// The session's answer to one key or operation.
struct Response {
  std::string commit;  // inserted before the marked text
  std::string marked;  // "" clears the marked text
  std::optional<detector::Decision> decision;
  std::optional<Reconversion> lookback;
  bool handled = false;
  bool learned = false;  // the learned preferences changed

  bool operator==(const Response&) const = default;
};

// One word committed earlier on the line, for look-back.
struct RecentWord {
  std::string raw;   // number_before, then the typed characters
  std::string keys;  // number_before, then the keys
  std::string text;  // number_before, then the text on screen; rewritten by look-back
  prefs::ContextKey context;
  std::string number_before;
  bool korean = false;
  bool settled = false;  // never reconsidered
  std::optional<bool> before;

  bool operator==(const RecentWord&) const = default;
};

// The last word committed with Space that has another reading: what reconversion swaps.
struct CommittedWord {
  std::string raw;
  std::string keys;
  std::string text;
  std::string alternative;
  prefs::ContextKey context;
  bool learned = false;
  std::uint32_t learned_version = 0;
  bool korean = false;

  bool operator==(const CommittedWord&) const = default;
};

// Korean for Hangul syllables or jamo, else English for ASCII letters, else none.
std::optional<bool> line_language(std::string_view text);

constexpr std::size_t kMaxWordKeys = 128;
constexpr std::size_t kMaxRecent = 3;

class Session {
 public:
  // A session over the shared detector with the context model on.
  explicit Session(std::shared_ptr<detector::Detector> detector);
  static Session new_(std::shared_ptr<detector::Detector> detector) { return Session(std::move(detector)); }
  static Session with_context_decoding(std::shared_ptr<detector::Detector> detector, bool enabled);

  Response handle(Key key, char32_t key_char);
  // The marked text of the word in progress and, in automatic mode on the 2-set layout, its decision.
  std::pair<std::string, std::optional<detector::Decision>> text_now();
  std::string raw_pending() const { return composition_.raw(); }
  // Ends the word in progress; with_space: the caller adds the Space to the commit text.
  Response commit(bool with_space, bool handled);
  Response commit_pending();
  void cancel();

  Response set_mode(InputMode mode);
  Response set_layout(KeyboardKind layout);
  Response set_paused(bool paused);
  void set_strict(bool strict);
  void set_lookback(bool enabled);
  void forget_recent();
  void forget_reconversion();
  void set_space_undo(bool enabled);
  bool space_undo_ready() const;
  Response undo_space();
  Response reopen_word();
  std::optional<Reconversion> reconversion() const;
  Response reconvert();
  void set_caret_text(std::string_view text);
  void set_ms_clusters(bool enabled);
  void set_search_field(bool search);
  void set_context_decoding(bool enabled);
  void clear_reservation();
  void set_switch_meaning(SwitchKind kind);

  // Fields the engine reads and writes directly.
  bool paused() const { return paused_; }
  InputMode mode() const { return mode_; }
  KeyboardKind layout() const { return layout_; }
  std::optional<bool> reservation() const { return reservation_; }
  SwitchKind switch_meaning() const { return switch_meaning_; }
  bool auto_lock() const { return auto_lock_; }
  void set_auto_lock(bool on);
  bool semicolon_shortcut() const { return semicolon_shortcut_; }
  void set_semicolon_shortcut(bool on) { semicolon_shortcut_ = on; }
  bool delete_syllable() const { return delete_syllable_; }
  void set_delete_syllable(bool on) { delete_syllable_ = on; }
  bool deleted_choice_reserved() const { return deleted_choice_reserved_; }
  void set_deleted_choice_reserved(bool on);
  bool space_undo() const { return space_undo_; }
  bool lookback() const { return lookback_; }
  bool strict() const { return strict_; }
  bool context_decoding() const { return composition_.context_decoding(); }
  // None unless the mode is auto, the switch meaning hybrid and the layout the 2-set one.
  std::optional<bool> hybrid_korean() const;
  // The language of the last explicit correction that changed the preferences.
  std::optional<bool> correction() const { return correction_; }
  bool reopen_ready() const;
  bool is_composing() const { return !composition_.empty(); }

  const std::vector<RecentWord>& recent() const { return recent_; }
  const std::optional<CommittedWord>& last_committed() const { return last_committed_; }
  composition::Composition& composition() { return composition_; }
  const composition::Composition& composition() const { return composition_; }
  detector::Detector& detector() const { return composition_.detector(); }

 private:
  Session(std::shared_ptr<detector::Detector> detector, bool context_decoding);

  struct SpaceSnapshot {
    composition::Snapshot word;
    bool hangul = false;  // the committed text holds a Hangul syllable
  };

  bool fixed_hangul() const;
  bool automatic() const;
  bool three_set() const { return layout_ != KeyboardKind::dubeolsik; }
  Response composition_response();
  Response handle_named(Key::Kind kind);
  Response handle_backspace();
  Response handle_character(char c, char key);
  Response start_word(char c, char key);
  Response pass_through(char c);
  Response switch_key();
  Response change_mode(InputMode mode);
  InputMode next_mode(InputMode effective);
  Response flip();
  void backspace_syllable();
  void sync_baseline();
  void restore_snapshot();
  void forget_line_words();
  void reset_line();
  std::optional<Reconversion> look_back(const RecentWord& word, const detector::Decision& decision);

  composition::Composition composition_;
  std::vector<RecentWord> recent_;
  std::string number_run_;
  std::optional<CommittedWord> last_committed_;
  std::optional<SpaceSnapshot> space_snapshot_;
  std::optional<char32_t> last_passed_;
  bool paused_ = false;
  bool semicolon_shortcut_ = true;
  bool delete_syllable_ = false;
  bool auto_lock_ = false;
  bool deleted_choice_reserved_ = false;
  bool hybrid_korean_ = true;
  bool space_undo_ = true;
  bool after_undo_ = false;
  bool strict_ = false;
  bool lookback_ = false;
  bool line_end_ = false;
  InputMode mode_ = InputMode::auto_;
  KeyboardKind layout_ = KeyboardKind::dubeolsik;
  std::optional<bool> reservation_;
  std::optional<bool> correction_;
  SwitchKind switch_meaning_ = SwitchKind::singleShot;
};

}  // namespace gareum::session

namespace gareum::focus {

// Whether a focused field may be inspected: flags one, three and five set, two and four clear, the
// length at most 300 and the last flag set.
bool can_capture(bool first,
                 bool second,
                 bool third,
                 bool fourth,
                 bool fifth,
                 std::size_t length,
                 bool sixth);

}  // namespace gareum::focus
