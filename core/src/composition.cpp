// The word in progress: editing, context, settings, snapshots and learning at commit.
#include "composition.h"

#include <utility>

#include "composition_text.h"
#include "hangul.h"
#include "prefs.h"
#include "unicode.h"

namespace gareum::composition {

namespace {

using namespace text;

// Counted in syllables, not bytes: sixteen syllables take 48 bytes in UTF-8.
constexpr std::size_t kCaretTailSyllables = 16;

}  // namespace

Composition::Composition(std::shared_ptr<detector::Detector> detector)
    : detector_(std::move(detector)),
      exceptions_(std::make_shared<exceptions::Exceptions>()),
      shortcuts_(std::make_shared<shortcuts::Shortcuts>()) {}

// Both go together because backspace refills last_reading_ from the history. The cached decision
// is left alone here; clear_last_reading drops it as well.
void Composition::forget_readings() {
  last_reading_.reset();
  reading_history_.clear();
}

void Composition::clear_last_reading() {
  forget_readings();
  drop_cache();
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void Composition::append(char character, char key) {
  flip_mark_ = false;
  // Saves the reading from before this key, so that backspace can return to it. raw_ and keys_
  // then grow by one character each and can be popped in step.
  reading_history_.push_back(last_reading_);
  raw_.push_back(character);
  keys_.push_back(key);
  drop_cache();
}

void Composition::backspace() {
  // A flip added no key to the word, so undoing it restores the earlier choice and leaves raw_ and
  // keys_ as they are.
  if (flip_mark_) {
    forced_ = saved_forced_;
    flip_mark_ = false;
    drop_cache();
    return;
  }
  if (keys_.empty())
    return;
  raw_.pop_back();
  keys_.pop_back();
  // The history can be shorter than the word, since clear_last_reading empties it midway. After
  // three keys, set_strict and a fourth key it holds one item, so the second backspace finds it
  // empty.
  if (reading_history_.empty()) {
    last_reading_.reset();
  } else {
    last_reading_ = reading_history_.back();
    reading_history_.pop_back();
  }
  drop_cache();
  // The choice belonged to the word just deleted and must not carry over to the next one typed.
  if (keys_.empty())
    forced_.reset();
}

void Composition::semicolon(char key) {
  // A second ";" right after a flip takes the flip back and types one semicolon, so a literal ";"
  // can still be entered inside a word.
  if (flip_mark_) {
    forced_ = saved_forced_;
    flip_mark_ = false;
    append(';', key);
    return;
  }
  if (!empty()) {
    detector::Decision reading = current();
    // With the same text in both readings a flip would show no difference, so the key types
    // itself.
    if (reading.text == reading.alternative) {
      append(';', key);
      return;
    }
    // The order matters: toggle overwrites forced_, so it is saved first, and toggle clears
    // flip_mark_, so the mark is set last.
    saved_forced_ = forced_;
    toggle();
    flip_mark_ = true;
    return;
  }
  append(';', key);
}

void Composition::force(bool korean) {
  flip_mark_ = false;
  if (empty())
    return;
  forced_ = korean;
  drop_cache();
}

void Composition::toggle() {
  flip_mark_ = false;
  if (empty())
    return;
  // Inverts the reading that current reports, which leaves an explicit choice behind. Toggling
  // twice therefore does not return to automatic; clear_choice does.
  forced_ = !current().korean;
  drop_cache();
}

void Composition::clear_choice() {
  flip_mark_ = false;
  forced_.reset();
  drop_cache();
}

// Wipes the word and its context but keeps line_, baseline_ and settings such as strict_ and
// search_field_. Callers that want a context afterwards must set it after this call.
void Composition::clear() {
  raw_.clear();
  keys_.clear();
  reading_history_.clear();
  caret_tail_.clear();
  context_ = {};
  number_before_.clear();
  last_reading_.reset();
  caret_language_.reset();
  previous_language_.reset();
  forced_.reset();
  saved_forced_.reset();
  flip_mark_ = false;
  confirmed_ = false;
  spaced_number_ = false;
  remembered_.reset();
  drop_cache();
}

[[gnu::hot]] void Composition::set_line(const Line& line) {
  // An unchanged line keeps the cached decision, which spares a new computation when the same
  // value is set again.
  if (line == line_)
    return;
  line_ = line;
  drop_cache();
}

void Composition::set_baseline(std::optional<bool> baseline) {
  // Here the early return also protects the reading history, which clear_last_reading would empty.
  if (baseline == baseline_)
    return;
  baseline_ = baseline;
  clear_last_reading();
}

void Composition::set_strict(bool strict) {
  strict_ = strict;
  clear_last_reading();
}

void Composition::set_context_decoding(bool enabled) {
  context_decoding_ = enabled;
  clear_last_reading();
  if (enabled)
    (void)detector_->key_model();
}

void Composition::set_ms_clusters(bool enabled) {
  ms_clusters_ = enabled;
  drop_cache();
}

[[gnu::hot]] void Composition::set_search_field(bool search) {
  if (search == search_field_)
    return;
  search_field_ = search;
  drop_cache();
}

void Composition::set_caret_text(std::string_view text) {
  // The language is judged on the whole text, while the tail below keeps only the syllables
  // touching the caret.
  caret_language_ = hangul::dominant_language(text);
  // The run of syllables that ends the text, at most its last 16.
  std::u32string tail;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = unicode::next(text, pos);
    if (hangul::is_syllable(c)) {
      tail.push_back(c);
    } else {
      // Any other character restarts the run, so text ending in a space or a Latin letter leaves
      // an empty tail.
      tail.clear();
    }
  }
  if (tail.size() > kCaretTailSyllables)
    tail.erase(0, tail.size() - kCaretTailSyllables);
  caret_tail_ = unicode::from_utf32(tail);
  clear_last_reading();
}

void Composition::set_caret_language(std::optional<bool> language) {
  caret_language_ = language;
  // No text comes with the language, so a tail from earlier text would no longer match it.
  caret_tail_.clear();
  clear_last_reading();
}

void Composition::set_number_before(std::string number) {
  number_before_ = std::move(number);
  drop_cache();
}

void Composition::set_context(std::string context) {
  context_ = prefs::ContextKey::of_key(std::move(context));
  drop_cache();
}

void Composition::set_context(prefs::ContextKey context) {
  context_ = std::move(context);
  drop_cache();
}

void Composition::set_previous_language(std::optional<bool> language) {
  previous_language_ = language;
  drop_cache();
}

void Composition::set_spaced_number(bool spaced) {
  spaced_number_ = spaced;
  drop_cache();
}

void Composition::reset_context(std::string_view committed, bool with_space) {
  clear_last_reading();
  if (with_space) {
    context_ = prefs::ContextKey::of_word(committed);
    bool korean = has_syllable(committed), english = has_ascii_letter(committed);
    // A language is recorded only when exactly one script appears: syllables alone give true,
    // ASCII letters alone give false, and both or neither, as in "123", give none.
    if (korean != english) {
      previous_language_ = korean;
    } else {
      previous_language_.reset();
    }
  } else {
    context_ = {};
    previous_language_.reset();
  }
  number_before_.clear();
  spaced_number_ = false;
}

// Values are matched by position, so their order must follow the members of Snapshot. The closing
// false is `learned`.
Snapshot Composition::snapshot() const {
  return Snapshot{raw_,
                  keys_,
                  forced_,
                  context_,
                  previous_language_,
                  caret_language_,
                  caret_tail_,
                  last_reading_,
                  reading_history_,
                  line_,
                  false};
}

void Composition::restore(const Snapshot& snapshot) {
  // Clearing first resets what a snapshot does not carry, such as number_before_, spaced_number_
  // and the flip mark, so nothing leaks in from the word being replaced.
  clear();
  raw_ = snapshot.raw;
  keys_ = snapshot.keys;
  forced_ = snapshot.forced;
  context_ = snapshot.context;
  previous_language_ = snapshot.previous_language;
  caret_language_ = snapshot.caret_language;
  caret_tail_ = snapshot.caret_tail;
  last_reading_ = snapshot.last_reading;
  reading_history_ = snapshot.reading_history;
  line_ = snapshot.line;
  confirmed_ = false;
  if (snapshot.learned)
    remembered_ = Remembered{raw_, keys_, forced_.value_or(false)};
  drop_cache();
}

Accepted Composition::accept_commit(bool with_space) {
  Accepted accepted;
  // Copied now because the word is cleared below, while reset_context still needs its text.
  std::string committed = current().text;
  std::optional<Remembered> remembered = std::exchange(remembered_, std::nullopt);
  // Applies only if the restored word is committed with the same characters; an edited word leaves
  // the earlier learning in place. The same forced choice holds it, and a different or absent
  // choice withdraws it.
  if (remembered && remembered->raw == raw_) {
    if (forced_ && *forced_ == remembered->korean) {
      accepted.held = true;
    } else {
      drop_cache();
      accepted.unlearned = detector_->preferences()->unlearn_last(remembered->raw, remembered->keys);
    }
  }
  // Needs the word, its choice and its context, so it runs before clear. reset_context runs after,
  // since clear would wipe the context it sets.
  accepted.selection = confirm_selection();
  clear();
  reset_context(committed, with_space);
  return accepted;
}

bool Composition::confirm_selection() {
  if (confirmed_ || !forced_ || empty())
    return false;
  // Set before the outcome is known, so a choice that is skipped or not recorded is not offered
  // again for this word.
  confirmed_ = true;
  bool korean = current().korean;
  // With the replay check on, a choice that automatic reading reaches by itself is not taught.
  if (replay_check_ && korean == automatic_korean_replayed())
    return false;
  return detector_->preferences()->remember(raw_, keys_, korean, context_.value());
}

// Passes its arguments straight on: the word in progress and its once-per-word mark are not
// touched.
bool Composition::remember_explicit(std::string_view raw,
                                    std::string_view keys,
                                    bool korean,
                                    std::string_view context) {
  return detector_->preferences()->remember(raw, keys, korean, context);
}

}  // namespace gareum::composition
