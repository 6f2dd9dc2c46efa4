// The typing session: keys, the switch key, modes and settings, space undo and reconversion.
#include "session.h"

#include <utility>

#include "composition_text.h"
#include "digest.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::session {

namespace {

using composition::Line;
using detector::Decision;
using Kind = Key::Kind;
using namespace composition::text;

bool printable(char32_t c) {
  return c >= 0x21 && c <= 0x7E;
}

bool ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

// Only jamo in this range may start a 3-set word; handle_character commits other characters of
// that layout as plain text when they differ from the US key.
bool conjoining_jamo(char32_t c) {
  return c >= 0x1100 && c <= 0x11FF;
}

// Character keys are printable ASCII, so only ASCII white space can occur.
bool white_space(char32_t c) {
  return (c >= 9 && c <= 13) || c == ' ';
}

// The single character of a text, when it has exactly one.
std::optional<char32_t> single(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  std::size_t pos = 0;
  char32_t c = unicode::next(text, pos);
  // The replacement character can be typed text or the mark of a failed decode, so the text's
  // validity is checked only when it turns up.
  if (pos != text.size() || (c == unicode::kReplacement && !unicode::valid_utf8(text)))
    return std::nullopt;
  return c;
}

Kind named_kind(KeyKind kind) {
  switch (kind) {
    case KeyKind::space:
      return Kind::space;
    case KeyKind::switch_:
      return Kind::switch_;
    case KeyKind::candidate:
      return Kind::candidate;
    case KeyKind::backspace:
      return Kind::backspace;
    case KeyKind::escape:
      return Kind::escape;
    case KeyKind::enter:
      return Kind::enter;
    case KeyKind::tab:
      return Kind::tab;
    case KeyKind::navigation:
      return Kind::navigation;
    case KeyKind::shortcut:
      return Kind::shortcut;
    // translate deals with text before it calls here, so this case only completes the switch.
    case KeyKind::text:
    case KeyKind::other:
      break;
  }
  return Kind::other;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] std::pair<Key, char32_t> translate(KeyKind kind, std::string_view raw, std::string_view key) {
  if (kind != KeyKind::text)
    return {Key::named(named_kind(kind)), 0};
  std::optional<char32_t> typed = single(raw), physical = single(key);
  char32_t key_char = physical.value_or(0);
  // Both texts must be one printable character. A raw text of two characters with key "a" gives
  // Kind::other, yet 'a' is still returned as the key character.
  if (typed && physical && printable(*typed) && printable(*physical))
    return {Key::of(static_cast<char>(*typed)), key_char};
  return {Key::named(Kind::other), key_char};
}

std::optional<bool> line_language(std::string_view text) {
  bool letter = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    // The first Hangul character settles the answer, so "abc가" is Korean. Letters count only after
    // the whole text was scanned, and "123" gives none.
    if (hangul::is_syllable(c) || (c >= 0x3131 && c <= 0x3163))
      return true;
    letter = letter || ascii_letter(c);
  }
  if (letter)
    return false;
  return std::nullopt;
}

Session::Session(std::shared_ptr<detector::Detector> detector) : Session(std::move(detector), true) {}

Session::Session(std::shared_ptr<detector::Detector> detector, bool context_decoding)
    : composition_(std::move(detector)) {
  digest::prepare();  // words are committed with the digest of the word before them
  composition_.set_context_decoding(context_decoding);
  composition_.set_replay_check(true);
  composition_.clear_last_reading();
}

Session Session::with_context_decoding(std::shared_ptr<detector::Detector> detector, bool enabled) {
  return Session(std::move(detector), enabled);
}

// The 3-set layout has no automatic choice of language, so auto mode on it counts as Korean here
// and automatic() is false for it.
bool Session::fixed_hangul() const {
  return mode_ == InputMode::korean || (mode_ == InputMode::auto_ && three_set());
}

bool Session::automatic() const {
  return mode_ == InputMode::auto_ && !three_set();
}

// last_passed_ goes together with the words because start_word derives after_symbol from it; once
// cleared, the next word no longer counts as following a symbol.
void Session::forget_line_words() {
  recent_.clear();
  last_passed_.reset();
}

void Session::reset_line() {
  composition_.set_line(Line{});
}

[[gnu::hot]] std::pair<std::string, std::optional<Decision>> Session::text_now() {
  if (!is_composing())
    return {std::string(), std::nullopt};
  if (fixed_hangul()) {
    if (three_set())
      return {hangul::compose_layout(layout_, composition_.keys()), std::nullopt};
    return {composition_.korean(), std::nullopt};
  }
  // Only this path yields a decision. Callers with a word in progress can therefore take a missing
  // decision to mean fixed Hangul, as backspace_syllable does.
  const Decision& decision = composition_.current();
  return {decision.text, decision};
}

// Also right when the last key of the word was just deleted: the marked text is then empty, which
// clears it on screen, and the key still counts as handled.
[[gnu::hot]] Response Session::composition_response() {
  auto [marked, decision] = text_now();
  Response response;
  response.marked = std::move(marked);
  response.decision = std::move(decision);
  response.handled = true;
  return response;
}

[[gnu::hot]] Response Session::handle(Key key, char32_t key_char) {
  if (paused_)
    return Response{};
  // Any key but the candidate key gives up reconversion, since last_committed_ describes the text
  // right before the caret.
  if (key.kind != Kind::candidate)
    last_committed_.reset();
  if (key.kind == Kind::character && !printable(static_cast<unsigned char>(key.character)))
    key = Key::named(Kind::other);
  if (key.kind != Kind::character)
    return handle_named(key.kind);
  // Without a printable US-layout key, the typed character stands in for it, so both arguments are
  // always printable from here on.
  char physical = printable(key_char) ? static_cast<char>(key_char) : key.character;
  return handle_character(key.character, physical);
}

[[gnu::hot]] Response Session::handle_named(Kind kind) {
  // A number typed without a word after it cuts the link to the previous language, which is read
  // before it is cleared. After Korean, "3" and Space set the spaced-number mark; "3" and Enter
  // clear it.
  if (!number_run_.empty() && !is_composing()) {
    bool after_korean = composition_.previous_language() == true;
    composition_.set_previous_language(std::nullopt);
    composition_.set_spaced_number(kind == Kind::space && after_korean);
  }
  number_run_.clear();
  after_undo_ = false;
  // Backspace branches off before the snapshot is dropped: deleting a newly begun word down to
  // nothing must leave the earlier one available to reopen_word.
  if (kind == Kind::backspace)
    return handle_backspace();
  // Dropped ahead of the commits below, so that a snapshot belonging to the new commit is not
  // lost.
  space_snapshot_.reset();

  switch (kind) {
    case Kind::space:
      if (is_composing()) {
        Response response = commit(true, true);
        response.commit += ' ';
        return response;
      }
      forget_line_words();
      return Response{};
    case Kind::switch_:
      return switch_key();
    case Kind::candidate:
      if (!is_composing())
        return Response{};
      if (automatic())
        return flip();
      // Outside automatic mode there is no language to flip; the word is shown again unchanged and
      // the key is used up.
      return composition_response();
    case Kind::escape: {
      // Read before clear(), because is_composing() looks at the composition itself and would be
      // false afterwards.
      bool composing = is_composing();
      composition_.clear();
      reservation_.reset();
      forget_line_words();
      if (!composing) {
        reset_line();
        return Response{};
      }
      last_committed_.reset();
      // The discarded word leaves the line marked as having text and an edit before the caret,
      // with no known language. Escape without a word resets the line to its defaults instead.
      composition_.set_line(Line{true, true, false, std::nullopt});
      Response response;
      response.handled = true;
      return response;
    }
    case Kind::enter:
    case Kind::tab: {
      reservation_.reset();
      // Raised for this one commit only and lowered right after, so commits caused by other keys
      // do not count as the end of a line.
      line_end_ = true;
      Response response = commit(false, false);
      line_end_ = false;
      return response;
    }
    case Kind::navigation:
    case Kind::shortcut:
    case Kind::other:
      reservation_.reset();
      return commit(false, false);
    case Kind::character:
    case Kind::backspace:
      break;
  }
  return Response{};
}

Response Session::handle_backspace() {
  if (!is_composing()) {
    space_snapshot_.reset();
    reservation_.reset();
    composition_.clear();
    // Copied after clear(), so only the two flags below differ from the state clear() leaves; the
    // line's language is carried along.
    Line line = composition_.line();
    line.after_text = true;
    line.after_edit = true;
    composition_.set_line(line);
    forget_line_words();
    return Response{};
  }
  // Read before deleting, because the choice belongs to the word and may go with its last key.
  // With deleted_choice_reserved_ on, a word forced to English and then deleted makes the next
  // word English too.
  std::optional<bool> forced = composition_.forced();
  if (delete_syllable_) {
    backspace_syllable();
  } else {
    composition_.backspace();
  }
  if (!is_composing())
    reservation_ = deleted_choice_reserved_ ? forced : std::nullopt;
  return composition_response();
}

// A whole Hangul syllable with its final cluster goes; an English word loses one key.
void Session::backspace_syllable() {
  auto [marked, decision] = text_now();
  bool korean = decision ? decision->korean : true;
  // Recomposes from the keys at each call, so the count follows every deletion.
  auto composed = [this] { return characters(hangul::compose_layout(layout_, composition_.keys())); };
  std::size_t before = composed();
  std::size_t keys = composition_.keys().size();
  composition_.backspace();
  // One key is enough for an English word. The loop is also skipped when the backspace removed no
  // key or emptied the word.
  if (!korean || composition_.keys().size() == keys || !is_composing())
    return;
  // Deletes until one character fewer is composed. "gksrmf" is 한글, two characters: 한그 and 한ㄱ still
  // count two, and 한 counts one, so three keys go in total.
  while (is_composing() && composed() >= before)
    composition_.backspace();
}

[[gnu::hot]] Response Session::handle_character(char c, char key) {
  // Only the first character after undo_space gets this check. A ';' there means the semicolons
  // were wanted: the reopened word is committed again, followed by a space and ";;".
  if (after_undo_) {
    after_undo_ = false;
    if (c == ';' && is_composing()) {
      space_snapshot_.reset();
      Response response = commit(true, true);
      response.commit += " ;;";
      // Cleared a second time because the commit was made with a space; the same word must not be
      // offered for undo or reopening again.
      space_snapshot_.reset();
      return response;
    }
  }
  bool letter = ascii_letter(static_cast<unsigned char>(c));
  // On the 2-set layout this is just the key, so jamo_key stays false and the 3-set branch below
  // is never taken.
  char32_t layout_char = three_set() ? hangul::sebeol_jamo(layout_, static_cast<unsigned char>(key))
                                     : static_cast<char32_t>(static_cast<unsigned char>(key));
  bool jamo_key = three_set() && conjoining_jamo(layout_char);

  // space_undo_ready() needs this snapshot, so a caller that wants the undo on a second ';' must
  // ask before passing the key to handle().
  if (c == ';' && composition_.raw() == ";")
    space_snapshot_.reset();
  // A digit or symbol outside a word ends the chance to reopen the last one. Letters, ';' and jamo
  // keys keep it, as they begin a word that may be deleted again.
  if (!letter && c != ';' && !jamo_key && !is_composing())
    space_snapshot_.reset();

  // Nothing is composed in English mode: the key is returned unhandled and only the line state is
  // tracked. A letter sets the language to English, while a digit or symbol leaves it as it was.
  if (mode_ == InputMode::english) {
    forget_line_words();
    number_run_.clear();
    Line line = composition_.line();
    line.after_text = true;
    line.after_edit = false;
    line.after_symbol = false;
    if (letter)
      line.language = false;
    composition_.set_line(line);
    return Response{};
  }
  // Tested before is_composing(), so the shortcut works both inside a word and at its start, and
  // start_word is bypassed.
  if (c == ';' && semicolon_shortcut_ && automatic()) {
    composition_.semicolon(key);
    return composition_response();
  }
  if (is_composing()) {
    composition_.append(c, key);
    // The key is appended first and the limit checked after, so the 128th key still belongs to the
    // word that is committed.
    if (composition_.keys().size() >= kMaxWordKeys)
      return commit(false, true);
    return composition_response();
  }
  // The layout gives another character than the US key, so the session inserts it itself and
  // reports the key handled; unhandled, the key would not produce the layout's character.
  if (three_set() && layout_char != static_cast<unsigned char>(key) && !jamo_key) {
    // A symbol or digit of the 3-set layout, typed outside a word.
    composition_.clear();
    Line line = composition_.line();
    line.after_text = true;
    composition_.set_line(line);
    recent_.clear();
    last_passed_ = layout_char;
    Response response;
    response.commit = unicode::encode(layout_char);
    response.handled = true;
    return response;
  }
  if (letter || c == ';' || jamo_key)
    return start_word(c, key);
  return pass_through(c);
}

[[gnu::hot]] Response Session::start_word(char c, char key) {
  Line line = composition_.line();
  // False when nothing was passed, or when the last passed character was a digit or an opening
  // mark. It is set before the first key is appended, so it already holds for that key.
  line.after_symbol = last_passed_ && !ascii_digit(*last_passed_) && !opening_mark(*last_passed_);
  composition_.set_line(line);
  composition_.append(c, key);
  // The exchange empties the run as it hands it over, so the number is attached to this word and
  // not to the next one as well.
  if (!number_run_.empty())
    composition_.set_number_before(std::exchange(number_run_, std::string()));
  // A reservation serves one word: it is dropped as it is applied. True forces Korean, false
  // English.
  if (reservation_) {
    bool reserved = *reservation_;
    reservation_.reset();
    composition_.clear_flip_mark();
    composition_.force(reserved);
  }
  if (composition_.keys().size() >= kMaxWordKeys)
    return commit(false, true);
  return composition_response();
}

Response Session::pass_through(char c) {
  // Only a digit starts a number, but then any character continues it: in "3.5" the '.' stays in
  // the run, while a '.' on its own ends up in the other branch.
  bool continues = ascii_digit(static_cast<unsigned char>(c)) ||
                   (!number_run_.empty() && !white_space(static_cast<unsigned char>(c)));
  // Saved ahead of clear() so that a number does not separate the next word from the one before
  // it. Any other symbol lets both go, along with the recent words.
  prefs::ContextKey context = composition_.context_key();
  std::optional<bool> previous = composition_.previous_language();
  composition_.clear();
  Line line = composition_.line();
  line.after_text = true;
  composition_.set_line(line);
  if (continues) {
    number_run_.push_back(c);
    composition_.set_context(std::move(context));
    composition_.set_previous_language(previous);
  } else {
    number_run_.clear();
    recent_.clear();
  }
  last_passed_ = static_cast<unsigned char>(c);
  return Response{};
}

Response Session::switch_key() {
  // Auto mode on the 3-set layout already types Korean, so with singleShot the key moves on to
  // English there instead of reserving a language.
  InputMode effective = mode_ == InputMode::auto_ && three_set() ? InputMode::korean : mode_;
  // With the lock on, a session in Korean or English mode returns to auto at once. Past that
  // return, locked implies automatic(), which the code below relies on.
  bool locked = auto_lock_ && !three_set();
  if (locked && mode_ != InputMode::auto_)
    return change_mode(InputMode::auto_);
  bool stays_automatic = locked || (switch_meaning_ == SwitchKind::hybrid && automatic()) ||
                         (switch_meaning_ == SwitchKind::singleShot && effective == InputMode::auto_);
  if (!stays_automatic)
    return change_mode(next_mode(effective));

  // Automatic mode on the 2-set layout: the hybrid language flips, or the word or the next one does.
  if (switch_meaning_ == SwitchKind::hybrid) {
    // Keeps the mode but commits the word in progress under the old language first, so the flip
    // affects the following words only. The baseline is then set again because change_mode used
    // the old value.
    Response response = change_mode(mode_);
    hybrid_korean_ = !hybrid_korean_;
    sync_baseline();
    return response;
  }
  if (is_composing())
    return flip();
  // A second press outside a word takes back the reservation made by the first.
  if (reservation_) {
    reservation_.reset();
  } else {
    std::optional<bool> language = composition_.previous_language();
    if (!language)
      language = composition_.caret_language();
    // Reserves the opposite of the previous word's language, or of the caret text's when there is
    // no previous one: after Korean the next word is forced to English. With neither known, Korean
    // is reserved.
    reservation_ = language ? !*language : true;
  }
  composition_.set_caret_language(std::nullopt);
  Response response;
  response.handled = true;
  return response;
}

InputMode Session::next_mode(InputMode effective) {
  bool korean = effective == InputMode::korean;
  switch (switch_meaning_) {
    // Goes from auto to Korean, to English and back to auto.
    case SwitchKind::cycle:
      if (effective == InputMode::auto_)
        return InputMode::korean;
      return korean ? InputMode::english : InputMode::auto_;
    case SwitchKind::toggle:
      if (effective == InputMode::auto_) {
        // Leaves auto for the language the user is not getting: the word in progress decides,
        // otherwise the previous word, where an unknown language counts as English and so leads to
        // Korean.
        bool reading =
            is_composing() ? composition_.current().korean : composition_.previous_language() == true;
        return reading ? InputMode::english : InputMode::korean;
      }
      break;
    case SwitchKind::singleShot:
    case SwitchKind::hybrid:
      break;
  }
  return korean ? InputMode::english : InputMode::korean;
}

Response Session::change_mode(InputMode mode) {
  // Saved before the commit, which may change the line.
  Line saved = composition_.line();
  Response response = commit(false, true);
  std::optional<bool> language = line_language(response.commit);
  // Committing "한글" gives text before the caret, no edit and Korean. An empty commit keeps the
  // saved text and edit flags and the saved language.
  composition_.set_line(Line{saved.after_text || !response.commit.empty(),
                             saved.after_edit && response.commit.empty(), false,
                             language ? language : saved.language});
  // Changed only after the commit, so the word ends under the mode it was typed in. sync_baseline
  // reads mode_ and has to follow.
  mode_ = mode;
  sync_baseline();
  reservation_.reset();
  response.handled = true;
  return response;
}

Response Session::flip() {
  composition_.toggle();
  return composition_response();
}

// The baseline depends on the mode, layout, switch meaning and hybrid language, so code that
// changes one of these must call this afterwards.
void Session::sync_baseline() {
  bool hybrid = switch_meaning_ == SwitchKind::hybrid && automatic();
  composition_.set_baseline(hybrid ? std::optional<bool>(hybrid_korean_) : std::nullopt);
}

// Clears the old state before committing, unlike set_mode, set_layout and set_paused, which clear
// after it and so also drop what their commit recorded.
Response Session::commit_pending() {
  reservation_.reset();
  last_committed_.reset();
  forget_line_words();
  space_snapshot_.reset();
  after_undo_ = false;
  return commit(false, true);
}

// Discards the word without returning its text and leaves the line in the same state as Escape
// does during a word.
void Session::cancel() {
  space_snapshot_.reset();
  after_undo_ = false;
  composition_.clear();
  reservation_.reset();
  last_committed_.reset();
  forget_line_words();
  number_run_.clear();
  composition_.set_line(Line{true, true, false, std::nullopt});
}

Response Session::set_mode(InputMode mode) {
  Response response = change_mode(mode);
  space_snapshot_.reset();
  after_undo_ = false;
  last_committed_.reset();
  forget_line_words();
  return response;
}

Response Session::set_layout(KeyboardKind layout) {
  Response response = commit(false, true);
  space_snapshot_.reset();
  after_undo_ = false;
  // Assigned after the commit, because the pending keys have to be composed with the layout they
  // were typed on.
  layout_ = layout;
  sync_baseline();
  reservation_.reset();
  last_committed_.reset();
  forget_line_words();
  return response;
}

Response Session::set_paused(bool paused) {
  Response response = commit(false, true);
  space_snapshot_.reset();
  after_undo_ = false;
  paused_ = paused;
  reservation_.reset();
  last_committed_.reset();
  forget_line_words();
  return response;
}

void Session::set_strict(bool strict) {
  strict_ = strict;
  composition_.set_strict(strict);
  space_snapshot_.reset();
  forget_line_words();
}

void Session::set_lookback(bool enabled) {
  lookback_ = enabled;
  forget_line_words();
}

void Session::forget_recent() {
  forget_line_words();
}

void Session::forget_reconversion() {
  last_committed_.reset();
  forget_line_words();
  // A word in progress keeps its line state, which describes what stands before it.
  if (!is_composing())
    reset_line();
}

void Session::set_space_undo(bool enabled) {
  space_undo_ = enabled;
  space_snapshot_.reset();
  after_undo_ = false;
}

// Holds after a word containing Hangul, Space and a single pending ';'. The space_undo_ setting
// and the Hangul condition apply here only; reopen_ready() ignores both.
bool Session::space_undo_ready() const {
  return !paused_ && space_undo_ && space_snapshot_ && space_snapshot_->hangul && composition_.raw() == ";";
}

// The caller must have checked that a snapshot exists. The restored word replaces whatever is
// pending, such as the ';' that led to the undo.
void Session::restore_snapshot() {
  composition::Snapshot word = std::move(space_snapshot_->word);
  space_snapshot_.reset();
  composition_.restore(word);
  reservation_.reset();
  last_committed_.reset();
  forget_line_words();
}

Response Session::undo_space() {
  if (!space_undo_ready())
    return Response{};
  restore_snapshot();
  // Set after the restore, so that a ';' typed next is taken literally by handle_character.
  after_undo_ = true;
  return composition_response();
}

Response Session::reopen_word() {
  if (!reopen_ready())
    return Response{};
  restore_snapshot();
  return composition_response();
}

bool Session::reopen_ready() const {
  return !paused_ && space_snapshot_ && !is_composing();
}

std::optional<Reconversion> Session::reconversion() const {
  if (paused_ || is_composing() || !last_committed_)
    return std::nullopt;
  // Both texts end in the Space the word was committed with. Ask for this before reconvert(),
  // which swaps the two.
  return Reconversion{last_committed_->text + " ", last_committed_->alternative + " "};
}

Response Session::reconvert() {
  if (paused_ || is_composing() || !last_committed_)
    return Response{};
  CommittedWord& word = *last_committed_;
  // Swapping in place keeps the word available, so reconverting again brings back the first
  // reading.
  std::swap(word.text, word.alternative);
  bool was_korean = word.korean;
  word.korean = !was_korean;
  forget_line_words();
  prefs::WordPreferences& preferences = *detector().preferences();
  std::uint32_t start = preferences.version();
  bool withdrawn = false;
  // Unlearning takes back the latest entry, so it is tried only while the version shows that
  // nothing changed since this word was learned.
  if (word.learned && word.learned_version == start)
    withdrawn = preferences.unlearn_last(word.raw, word.keys);
  if (!withdrawn)
    preferences.remember(word.raw, word.keys, !was_korean, word.context.value());
  // The context must follow the text now on screen, so it is rebuilt from the swapped reading.
  composition_.reset_context(word.text, true);
  std::uint32_t end = preferences.version();
  // The version tells whether the preferences really changed. If a first reconversion moves it
  // from 5 to 6, the word is learned at 6; a second one still finds 6, withdraws the entry and
  // clears the correction.
  if (end == start) {
    word.learned = false;
  } else {
    word.learned = !withdrawn;
    word.learned_version = end;
    correction_ = withdrawn ? std::nullopt : std::optional<bool>(!was_korean);
  }
  Response response;
  response.handled = true;
  response.learned = end != start;
  return response;
}

void Session::set_caret_text(std::string_view text) {
  // Ignored during a word, whose context was settled when it began.
  if (!is_composing())
    composition_.set_caret_text(text);
}

void Session::set_ms_clusters(bool enabled) {
  composition_.set_ms_clusters(enabled);
}

[[gnu::hot]] void Session::set_search_field(bool search) {
  composition_.set_search_field(search);
}

void Session::set_context_decoding(bool enabled) {
  composition_.set_context_decoding(enabled);
  forget_line_words();
}

void Session::clear_reservation() {
  reservation_.reset();
  composition_.set_caret_language(std::nullopt);
}

void Session::set_switch_meaning(SwitchKind kind) {
  switch_meaning_ = kind;
  reservation_.reset();
  sync_baseline();
}

void Session::set_auto_lock(bool on) {
  auto_lock_ = on;
  reservation_.reset();
}

void Session::set_deleted_choice_reserved(bool on) {
  deleted_choice_reserved_ = on;
  if (!on)
    reservation_.reset();
}

std::optional<bool> Session::hybrid_korean() const {
  if (switch_meaning_ == SwitchKind::hybrid && automatic())
    return hybrid_korean_;
  return std::nullopt;
}

}  // namespace gareum::session

namespace gareum::focus {

bool can_capture(bool first,
                 bool second,
                 bool third,
                 bool fourth,
                 bool fifth,
                 std::size_t length,
                 bool sixth) {
  // The limit is inclusive: a length of 300 passes and 301 does not.
  return first && !second && third && !fourth && fifth && length <= 300 && sixth;
}

}  // namespace gareum::focus
