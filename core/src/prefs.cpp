// Learned word preferences: normalization, context keys, weighted entries, undo and the deferred queue.
#include "prefs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <ostream>

#include "digest.h"
#include "unicode.h"

namespace gareum::prefs {
namespace {

// Learns which language was chosen for a typed word and answers later lookups from decayed
// weights. A choice is normalized, checked and then either queued or applied to the word map as a
// context-free entry plus, when it has a context, a contextual one. The changes of one choice form
// a group in the history, which undo plays backwards. Inner's methods take no lock themselves, so
// WordPreferences calls them while holding its mutex. The version tells callers that the state has
// moved on, while the generation makes batches taken earlier stale.
constexpr double kDecay = 0.85;
// A single choice is enough to cross either threshold: one Korean choice gives (0.5 + 1) / (1 + 0
// + 1) = 0.75, one English choice 0.5 / 2 = 0.25.
constexpr double kKoreanAt = 0.72;
constexpr double kEnglishAt = 0.28;
// Weights learned from zero stay below 1 / (1 - 0.85), about 6.67; this bound limits the values
// that come in through restore.
constexpr double kMaxRestoredWeight = 16.0;
constexpr std::size_t kContextDigits = 64;
constexpr std::uint64_t kLastGeneration = std::numeric_limits<std::uint64_t>::max();

// Punctuation cut from both ends of a word; space is not among it.
constexpr std::u16string_view kTrimSet = u"!\"'(),.:;?[]{}";

bool is_ascii_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_hangul_syllable(char32_t c) {
  return c >= 0xAC00 && c <= 0xD7A3;
}

bool trimmed(char16_t unit) {
  return kTrimSet.find(unit) != std::u16string_view::npos;
}

// NaN and the infinities fail the finite test, negative values the second one.
bool storable_weight(double weight) {
  return std::isfinite(weight) && !(weight < 0.0);
}

std::atomic<std::uint64_t> next_identity{1};

}  // namespace

namespace {

// `normalize` on the units of the two texts: their bytes when both are ASCII, else their UTF-16.
template <class Unit>
std::optional<Normalized> normalize_units(std::basic_string_view<Unit> raw_units,
                                          std::basic_string_view<Unit> key_units) {
  // Both texts must line up unit for unit, because the cut found in raw is applied at the same
  // offsets in keys.
  if (raw_units.empty() || raw_units.size() != key_units.size())
    return std::nullopt;

  std::size_t first = 0;
  while (first < raw_units.size() && trimmed(raw_units[first]))
    ++first;
  // Past this point a unit that is not trimmed exists, and it stops the backward loop below, which
  // has no bounds check.
  if (first == raw_units.size())
    return std::nullopt;
  std::size_t last = raw_units.size() - 1;
  while (trimmed(raw_units[last]))
    --last;
  std::size_t length = last - first + 1;
  if (length > kMaxWordUnits)
    return std::nullopt;

  // For raw "(ab)," first is 1, last is 2 and length is 2; keys "[ab];" is cut at the same places
  // and also leaves "ab".
  std::basic_string_view<Unit> raw_range = raw_units.substr(first, length);
  std::basic_string_view<Unit> key_range = key_units.substr(first, length);
  auto letters = [](std::basic_string_view<Unit> units) {
    return std::all_of(units.begin(), units.end(), is_ascii_letter);
  };
  if (!letters(raw_range) || !letters(key_range))
    return std::nullopt;

  Normalized result{std::string(), std::string(raw_range.begin(), raw_range.end()),
                    std::string(key_range.begin(), key_range.end())};
  // Both parts are letters only, so the TAB between them cannot be mistaken for content.
  result.word_key.reserve(length * 2 + 1);
  result.word_key.append(result.raw).append(1, '\t').append(result.keys);
  return result;
}

}  // namespace

std::optional<Normalized> normalize(std::string_view raw, std::string_view keys) {
  auto ascii_text = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // An ASCII text has one unit per byte: no conversion needed.
  if (ascii_text(raw) && ascii_text(keys))
    return normalize_units(raw, keys);
  // Lengths must agree in UTF-16 units, not bytes: raw "(ab)" and keys "가ab나" have 4 units each
  // but 4 and 8 bytes. The converted strings are named so that they outlive the views into them.
  std::u16string raw_units = unicode::to_utf16(raw);
  std::u16string key_units = unicode::to_utf16(keys);
  return normalize_units<char16_t>(raw_units, key_units);
}

namespace {

// Whether `word` has a context key: 1 to 64 Hangul syllables or ASCII letters.
bool keyed(std::string_view word) {
  if (word.empty())
    return false;
  std::size_t units = 0;
  // No increment here, since unicode::next moves pos past the character it decodes.
  for (std::size_t pos = 0; pos < word.size();) {
    char32_t c = unicode::next(word, pos);
    // Both kinds are single UTF-16 units.
    if (!is_ascii_letter(c) && !is_hangul_syllable(c))
      return false;
    if (++units > kMaxWordUnits)
      return false;
  }
  return true;
}

}  // namespace

std::string context_key(std::string_view word) {
  if (!keyed(word))
    return {};
  return digest::sha256_hex(word);
}

// Takes a key that is already hashed; its form is not checked here.
ContextKey ContextKey::of_key(std::string key) {
  ContextKey context;
  context.key_ = std::move(key);
  return context;
}

// A word that cannot have a key yields the default object, empty and flagged as hashed, so empty()
// can answer without hashing.
ContextKey ContextKey::of_word(std::string_view word) {
  ContextKey context;
  if (keyed(word)) {
    context.key_ = word;
    context.hashed_ = false;
  }
  return context;
}

const std::string& ContextKey::value() const {
  // Replaces the word with its digest in place, so later calls return at once. The flag is set
  // last; if hashing throws, the word is still there for the next call.
  if (!hashed_) {
    key_ = digest::sha256_hex(key_);
    hashed_ = true;
  }
  return key_;
}

bool ContextKey::operator==(const ContextKey& other) const {
  // Equal words have equal keys; keys are compared otherwise.
  if (!hashed_ && !other.hashed_)
    return key_ == other.key_;
  // With only one side hashed, value() hashes the other first; comparing key_ directly would set a
  // word against a digest.
  return value() == other.value();
}

bool valid_context(std::string_view context) {
  if (context.empty())
    return true;
  // Uppercase digits are refused because entry keys are compared byte by byte, and a second
  // spelling of one digest would make a second entry.
  return context.size() == kContextDigits && std::all_of(context.begin(), context.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// An empty context still leaves the final TAB: "ab" and "ab" give ab TAB ab TAB. try_get and
// unlearn_last build this layout by hand, so a change here must be made there too.
std::string entry_key(std::string_view raw, std::string_view keys, std::string_view context) {
  std::string key;
  key.reserve(raw.size() + keys.size() + context.size() + 2);
  key.append(raw).append(1, '\t').append(keys).append(1, '\t').append(context);
  return key;
}

std::ostream& operator<<(std::ostream& out, const LearningChoice&) {
  return out << "LearningChoice { redacted }";
}

// One choice yields one group of one or two changes, so a single undo takes back both entries.
// When 20 groups are held, the oldest is dropped first and its choice can no longer be undone.
void Inner::remember(const LearningChoice& choice) {
  ChangeGroup group;
  update(choice.raw, choice.keys, choice.korean, std::string(), group);
  if (!choice.context.empty())
    update(choice.raw, choice.keys, choice.korean, choice.context, group);
  if (history.size() >= kMaxHistory)
    history.pop_front();
  history.push_back(std::move(group));
  ++version;
}

// Fades both old weights, adds 1 to the chosen side and stores the result under a new stamp. Two
// Korean choices in a row give 1 * 0.85 + 1 = 1.85 for Korean and 0 for English.
void Inner::update(const std::string& raw,
                   const std::string& keys,
                   bool korean,
                   const std::string& context,
                   ChangeGroup& group) {
  Change change{entry_key(raw, keys, context), std::nullopt, std::nullopt};
  double korean_weight = 0.0;
  double english_weight = 0.0;
  if (auto found = words.find(change.key); found != words.end()) {
    change.before = found->second;
    korean_weight = found->second.korean_weight * kDecay;
    english_weight = found->second.english_weight * kDecay;
  } else if (words.size() >= kMaxWords) {
    // Only a new key needs room. The lowest stamp marks the entry that has gone longest without an
    // update, and finding it scans the whole map. Its map key need not be saved, because revert
    // rebuilds it from the record.
    auto oldest = std::min_element(words.begin(), words.end(), [](const auto& a, const auto& b) {
      return a.second.sequence < b.second.sequence;
    });
    change.evicted = std::move(oldest->second);
    words.erase(oldest);
  }
  // Stamps come from a rising counter, so an updated entry counts as the newest again and is the
  // last in line for eviction.
  ++counter;
  LearnedWord entry{raw,
                    keys,
                    korean,
                    counter,
                    context,
                    korean_weight + (korean ? 1.0 : 0.0),
                    english_weight + (korean ? 0.0 : 1.0)};
  // The key is copied here because the change, which still needs it for undo, moves into the group
  // next.
  words.insert_or_assign(change.key, std::move(entry));
  group.push_back(std::move(change));
}

// Restored records come back with their old weights and stamps. The counter is not wound back, so
// stamps handed out later do not collide with them.
void Inner::revert(const ChangeGroup& group) {
  for (auto change = group.rbegin(); change != group.rend(); ++change) {
    if (change->before) {
      words.insert_or_assign(change->key, *change->before);
    } else {
      // No earlier record means that the change created this entry; erasing it also frees the
      // place to which an evicted one returns.
      words.erase(change->key);
    }
    if (change->evicted) {
      const LearnedWord& evicted = *change->evicted;
      words.insert_or_assign(entry_key(evicted.raw, evicted.keys, evicted.context), evicted);
    }
  }
}

void Inner::invalidate_confirmations() {
  pending.clear();
  overflowed = false;
  // At the top value remember also refuses by generation, so turning the switches back on does not
  // resume learning.
  if (generation == kLastGeneration) {
    // Staleness could no longer be told apart: stop learning rather than wrap.
    enabled = false;
    recording = false;
  } else {
    ++generation;
  }
}

namespace {

// Holds the mutex for a read that cannot throw: it has nothing to leave in doubt.
using Read = std::lock_guard<std::mutex>;

}  // namespace

// Notes the exceptions already in flight, so a guard built during unwinding does not take them for
// its own.
WordPreferences::Guard::Guard(const WordPreferences& owner)
    : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}

// A higher count means that a new exception is leaving the scope. This body runs before lock_ is
// destroyed, so the flag is written under the mutex. None of the store's methods clears it, and
// from then on the non-waiting calls decline.
WordPreferences::Guard::~Guard() {
  if (std::uncaught_exceptions() > exceptions_)
    owner_.in_doubt_ = true;
}

// Relaxed order is enough, since only the distinctness of the number matters.
WordPreferences::WordPreferences() : identity_(next_identity.fetch_add(1, std::memory_order_relaxed)) {}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] Lookup WordPreferences::try_get(std::string_view raw,
                                             std::string_view keys,
                                             std::string_view context) const {
  {
    // Nothing learned: no need to work out the word's storable form, on every key.
    Read read(mutex_);
    if (!inner_.enabled || inner_.words.empty())
      return {};
  }
  // Normalizing runs between the two locks to keep the mutex free meanwhile; the enabled flag may
  // change in that gap and is therefore read again below.
  auto word = normalize(raw, keys);
  if (!word)
    return {};
  Guard guard(*this);
  if (!inner_.enabled)
    return {};

  std::string key = std::move(word->word_key);
  key.push_back('\t');
  const std::size_t free_key = key.size();
  // A contextual entry goes before the context-free one and answers with its latest choice alone,
  // without weights or thresholds.
  if (!context.empty()) {
    key.append(context);
    if (auto found = inner_.words.find(key); found != inner_.words.end()) {
      return Lookup{true, found->second.korean, true, false};
    }
    // Cuts the context off again, which leaves raw TAB keys TAB, the context-free key.
    key.resize(free_key);
  }
  auto found = inner_.words.find(key);
  if (found == inner_.words.end())
    return {};
  const LearnedWord& entry = found->second;
  // Korean followed by English gives weights 0.85 and 1, so p = 1.35 / 2.85, about 0.47, and the
  // word is undecided. A second English choice gives about 0.34, still undecided, and a third
  // about 0.27, which is English.
  double p = (0.5 + entry.korean_weight) / (entry.korean_weight + entry.english_weight + 1.0);
  if (p >= kKoreanAt)
    return Lookup{true, true, false, false};
  if (p <= kEnglishAt)
    return Lookup{true, false, false, false};
  return Lookup{false, false, false, true};
}

// An undecided word comes back as no answer, just like an unknown one, because found is false for
// both.
std::optional<bool> WordPreferences::try_get_global(std::string_view raw, std::string_view keys) const {
  Lookup lookup = try_get(raw, keys, {});
  if (!lookup.found)
    return std::nullopt;
  return lookup.korean;
}

bool WordPreferences::remember(std::string_view raw,
                               std::string_view keys,
                               bool korean,
                               std::string_view context) {
  auto word = normalize(raw, keys);
  if (!word || !valid_context(context))
    return false;
  Guard guard(*this);
  if (!inner_.enabled || !inner_.recording || inner_.generation == kLastGeneration)
    return false;

  LearningChoice choice{std::move(word->raw), std::move(word->keys), std::string(context), korean};
  if (inner_.deferred) {
    if (inner_.overflowed)
      return false;
    // With 8 choices waiting, the ninth empties the queue and sets the mark. Further choices are
    // then refused until take_learning or an invalidation resets it.
    if (inner_.pending.size() >= kMaxPending) {
      inner_.pending.clear();
      inner_.overflowed = true;
      return false;
    }
    inner_.pending.push_back(std::move(choice));
    // Queueing moves the version although the entries are unchanged, so an install that expects
    // the earlier version is rejected.
    ++inner_.version;
    return true;
  }
  inner_.remember(choice);
  return true;
}

bool WordPreferences::remember_global(std::string_view raw, std::string_view keys, bool korean) {
  return remember(raw, keys, korean, {});
}

bool WordPreferences::unlearn_last(std::string_view raw, std::string_view keys) {
  auto word = normalize(raw, keys);
  if (!word)
    return false;
  Guard guard(*this);
  // While learning is deferred, new choices sit in the queue and not in the history, so the last
  // group could belong to an older choice.
  if (inner_.deferred || !inner_.enabled || !inner_.recording)
    return false;
  if (inner_.history.empty() || inner_.history.back().empty())
    return false;

  // The closing TAB makes the match exact: without it, keys "ab" would also match an entry whose
  // keys are "abc".
  std::string prefix = std::move(word->word_key);
  prefix.push_back('\t');
  const ChangeGroup& last = inner_.history.back();
  bool ours = std::all_of(last.begin(), last.end(),
                          [&](const Change& change) { return change.key.starts_with(prefix); });
  if (!ours)
    return false;

  ChangeGroup group = std::move(inner_.history.back());
  inner_.history.pop_back();
  inner_.revert(group);
  ++inner_.version;
  return true;
}

bool WordPreferences::undo_last() {
  Guard guard(*this);
  // Runs before the history test, so queued choices are dropped even when there is nothing to undo
  // and the result is false.
  inner_.invalidate_confirmations();
  if (inner_.history.empty())
    return false;
  ChangeGroup group = std::move(inner_.history.back());
  inner_.history.pop_back();
  inner_.revert(group);
  ++inner_.version;
  return true;
}

bool WordPreferences::can_undo() const {
  Read read(mutex_);
  return !inner_.history.empty();
}

std::size_t WordPreferences::forget(std::string_view raw, std::string_view keys) {
  auto word = normalize(raw, keys);
  if (!word)
    return 0;
  Guard guard(*this);
  inner_.invalidate_confirmations();
  // Matching on the two fields instead of the map key finds the word under whatever context it was
  // stored.
  std::size_t removed = std::erase_if(inner_.words, [&](const auto& item) {
    return item.second.raw == word->raw && item.second.keys == word->keys;
  });
  if (removed > 0) {
    // Older groups may hold records of this word, and a later undo would bring it back.
    inner_.history.clear();
    ++inner_.version;
  }
  return removed;
}

// The counter keeps running here, unlike in restore, where the stamps start over.
void WordPreferences::clear() {
  Guard guard(*this);
  inner_.invalidate_confirmations();
  inner_.words.clear();
  inner_.history.clear();
  ++inner_.version;
}

[[gnu::hot]] std::size_t WordPreferences::count() const {
  Read read(mutex_);
  return inner_.words.size();
}

Export WordPreferences::export_() const {
  Export result;
  {
    // Entries and version are copied under one lock so that they belong together; the sort works
    // on the copies after the release. Copying can throw, hence the guard that records doubt.
    Guard guard(*this);
    result.version = inner_.version;
    result.words.reserve(inner_.words.size());
    for (const auto& item : inner_.words)
      result.words.push_back(item.second);
  }
  std::stable_sort(result.words.begin(), result.words.end(),
                   [](const LearnedWord& a, const LearnedWord& b) { return a.sequence < b.sequence; });
  return result;
}

std::size_t WordPreferences::restore(const std::vector<LearnedWord>& words) {
  // The newest entries win the cut; they are then taken oldest first so a repeated key keeps the later one.
  std::vector<const LearnedWord*> order;
  order.reserve(words.size());
  for (const LearnedWord& word : words)
    order.push_back(&word);
  auto newer = [](const LearnedWord* a, const LearnedWord* b) { return a->sequence > b->sequence; };
  auto older = [](const LearnedWord* a, const LearnedWord* b) { return a->sequence < b->sequence; };
  // The cut comes before validation, so an unusable entry among the newest 1024 still takes up a
  // place. Of 1025 entries stamped 1 to 1025, the one stamped 1 goes.
  std::stable_sort(order.begin(), order.end(), newer);
  if (order.size() > kMaxWords)
    order.resize(kMaxWords);
  std::stable_sort(order.begin(), order.end(), older);

  Guard guard(*this);
  inner_.invalidate_confirmations();
  inner_.words.clear();
  inner_.history.clear();
  // Accepted entries are stamped from 1 upwards in the order of their given stamps, however large
  // those were.
  inner_.counter = 0;

  std::size_t taken = 0;
  for (const LearnedWord* given : order) {
    auto word = normalize(given->raw, given->keys);
    if (!word || !valid_context(given->context))
      continue;
    if (!storable_weight(given->korean_weight) || !storable_weight(given->english_weight))
      continue;

    ++inner_.counter;
    LearnedWord entry{std::move(word->raw),
                      std::move(word->keys),
                      given->korean,
                      inner_.counter,
                      given->context,
                      std::min(given->korean_weight, kMaxRestoredWeight),
                      std::min(given->english_weight, kMaxRestoredWeight)};
    // Without any weight p would be 0.5 and the word undecided; the weight of one choice in the
    // flagged direction makes it 0.75 or 0.25.
    if (entry.korean_weight + entry.english_weight == 0.0) {
      entry.korean_weight = entry.korean ? 1.0 : 0.0;
      entry.english_weight = entry.korean ? 0.0 : 1.0;
    }
    std::string key = entry_key(entry.raw, entry.keys, entry.context);
    inner_.words.insert_or_assign(std::move(key), std::move(entry));
    // Counts accepted records, so two with the same key add 2 but leave one entry.
    ++taken;
  }
  ++inner_.version;
  return taken;
}

bool WordPreferences::enabled() const {
  Read read(mutex_);
  return inner_.enabled;
}

void WordPreferences::set_enabled(bool enabled) {
  Guard guard(*this);
  // An unchanged value must return before the invalidation, which would drop the queue and make
  // taken batches stale.
  if (inner_.enabled == enabled)
    return;
  inner_.invalidate_confirmations();
  // Assigned after the invalidation, because that may itself set the flag to false.
  inner_.enabled = enabled;
  ++inner_.version;
}

[[gnu::hot]] bool WordPreferences::recording() const {
  Read read(mutex_);
  return inner_.recording;
}

void WordPreferences::set_recording(bool recording) {
  Guard guard(*this);
  if (inner_.recording == recording)
    return;
  // Pausing or resuming drops queued choices but leaves the version alone, since the entries stay
  // as they are.
  inner_.invalidate_confirmations();
  inner_.recording = recording;
}

[[gnu::hot]] std::uint32_t WordPreferences::version() const {
  Read read(mutex_);
  return inner_.version;
}

void WordPreferences::defer_learning(bool deferred) {
  Guard guard(*this);
  if (inner_.deferred == deferred)
    return;
  // Queued choices are dropped by a switch in either direction, not applied. A batch must be taken
  // and confirmed before deferral ends.
  inner_.invalidate_confirmations();
  inner_.deferred = deferred;
}

}  // namespace gareum::prefs
