// The detector object, its decision record, character sets, small measures and shared helpers.
#include "detector.h"

#include <array>

#include "detector_internal.h"
#include "hangul.h"
#include "memo.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Holds the detector object and the small helpers its rules share. A Detector ties together word
// lists, tries, the language scorer, the key model and the learned preferences; the with_
// functions and new_() differ only in which of these the caller supplies. The helpers convert
// between UTF-8 and UTF-16, classify characters and ask the word lists. Several run many times for
// one key and therefore remember recent results per thread, filed under the identity of the tables
// they came from, or under kPure when no table is involved.
constexpr std::array<std::string_view, 5> kConfidenceNames = {"Uncertain", "Pattern", "Known", "Personal",
                                                              "Explicit"};

constexpr std::size_t kRememberedKeys = 8;
constexpr std::uint64_t kPure = 1;  // the owner of results that depend on no table

// Takes off every trailing separator: "/home/me//" becomes "/home/me", and "/" alone becomes
// empty.
std::string trim_home(std::string_view home) {
  while (!home.empty() && (home.back() == '/' || home.back() == '\\'))
    home.remove_suffix(1);
  return std::string(home);
}

}  // namespace

// The value is used as an index, so the names must stand in the order of the enumeration.
std::string_view confidence_name(Confidence confidence) {
  return kConfidenceNames[static_cast<std::size_t>(confidence)];
}

Hint hint_of(std::optional<bool> language) {
  if (!language)
    return Hint::none;
  return *language ? Hint::korean : Hint::english;
}

Decision::Decision(std::string text,
                   std::string alternative,
                   bool korean,
                   std::string_view reason,
                   Confidence confidence)
    : text(std::move(text)),
      alternative(std::move(alternative)),
      reason(reason),
      korean(korean),
      confidence(confidence) {}

bool is_edge_punctuation(char32_t c) {
  static constexpr AsciiSet set(".,!?;:()[]{}\"'");
  return set.contains(c);
}
bool is_piece_separator(char32_t c) {
  static constexpr AsciiSet set("()[]{}\"'`");
  return set.contains(c);
}
bool is_path_character(char32_t c) {
  static constexpr AsciiSet set("/@\\_");
  return set.contains(c);
}
// The seven keys that give a jamo of their own with Shift on the 2-set layout: ㄸ, ㅒ, ㅖ, ㅃ, ㄲ, ㅆ
// and ㅉ. context::key_code() numbers the same seven.
bool is_shifted_jamo_key(char32_t c) {
  static constexpr AsciiSet set("EOPQRTW");
  return set.contains(c);
}
// The range of single modern jamo from ㄱ to ㅣ. Vowels begin at ㅏ, 0x314F, which is where
// is_lone_vowel() starts.
bool is_lone_jamo(char32_t c) {
  return c >= 0x3131 && c <= 0x3163;
}
bool is_lone_vowel(char32_t c) {
  return c >= 0x314F && c <= 0x3163;
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] std::optional<std::string> syllables(std::string_view keys) {
  // Short key texts are cheaper composed again than looked up.
  if (keys.size() < kRememberedKeys)
    return hangul::compose_syllables(keys);
  thread_local memo::Recent<std::optional<std::string>> recent;
  // find() gives a pointer, so a remembered "no syllables" can be told from a text not seen yet.
  if (const auto* known = recent.find(kPure, keys))
    return *known;
  return recent.keep(kPure, keys, hangul::compose_syllables(keys));
}

// A syllable needs a consonant first, so a text opening with a vowel key is refused before it is
// converted and composed.
[[gnu::hot]] std::optional<std::string> syllables(std::u16string_view keys) {
  if (keys.empty() || (keys[0] < 0x80 && internal::vowel_key(keys[0])))
    return std::nullopt;
  return syllables(std::string_view(str(keys)));
}

// Keeps the two cheapest candidates with different texts, the cheaper one in `first`. With A at 3
// and B at 5, adding B at 2 moves A to second and puts B first. On equal cost the one added
// earlier keeps its place.
void BestTwo::add(Candidate c) {
  if (first && first->text == c.text) {
    if (c.cost < first->cost)
      first = std::move(c);
    return;
  }
  if (second && second->text == c.text) {
    if (c.cost >= second->cost)
      return;
    // Emptied so that the cheaper version is placed anew below; otherwise one text could take both
    // places.
    second.reset();
  }
  if (first && c.cost >= first->cost) {
    if (!second || c.cost < second->cost)
      second = std::move(c);
    return;
  }
  second = std::move(first);
  first = std::move(c);
}

// The tries are read through the member shared_, as the parameter has been moved from by then;
// shared_ must therefore be declared before them. The scorer's function holds its own pointer to
// the word lists and keeps them alive. `shared` must not be null, while null preferences are
// replaced by an empty set.
Detector::Detector(std::string_view home,
                   std::shared_ptr<prefs::WordPreferences> preferences,
                   std::shared_ptr<const Shared> shared,
                   std::shared_ptr<const scorer::LanguageModel> model,
                   std::shared_ptr<const context::KeyboardModel> key_model)
    : preferences_(std::move(preferences)),
      shared_(std::move(shared)),
      english_trie_(shared_->english_trie),
      korean_trie_(shared_->korean_trie),
      scorer_(std::move(model),
              [lexicon = shared_](std::string_view word) { return lexicon->is_english(word); }),
      key_model_(std::move(key_model)) {
  std::string trimmed = trim_home(home);
  home_ = u16(trimmed);
  // The home path is also kept as the keys that would type it, for comparison with key text.
  home_keys_ = u16(hangul::to_keys(trimmed));
  if (!preferences_)
    preferences_ = std::make_shared<prefs::WordPreferences>();
}

Detector Detector::with_preferences(std::string_view home,
                                    std::shared_ptr<prefs::WordPreferences> preferences) {
  // The null key model stands for the embedded one, which key_model() fetches when first asked, so
  // building a detector does not load it.
  return Detector(home, std::move(preferences), Shared::get(), scorer::LanguageModel::shared(), nullptr);
}

Detector Detector::new_(std::string_view home) {
  return with_preferences(home, std::make_shared<prefs::WordPreferences>());
}

Detector Detector::with_models(std::string_view home,
                               std::shared_ptr<prefs::WordPreferences> preferences,
                               std::shared_ptr<const Shared> shared,
                               std::shared_ptr<const scorer::LanguageModel> model,
                               std::shared_ptr<const context::KeyboardModel> key_model) {
  return Detector(home, std::move(preferences), std::move(shared), std::move(model), std::move(key_model));
}

const context::KeyboardModel& Detector::key_model() const {
  return key_model_ ? *key_model_ : context::KeyboardModel::shared();
}

// Matches the whole key text of an ending: dms finds 은, dmsx does not.
std::optional<std::string> Detector::ending_for(std::string_view keys) const {
  auto found = shared_->endings.find(keys);
  if (found == shared_->endings.end())
    return std::nullopt;
  return found->second;
}

// The scorer takes raw and keys side by side, so they must be equally long once the marks at the
// edges are gone. If they are not, or nothing is left, 0.0 says that neither language is favoured.
double Detector::korean_margin(std::string_view raw, std::string_view keys) const {
  std::string_view r = trim_edges(raw), k = trim_edges(keys);
  if (r.size() != k.size() || r.empty())
    return 0.0;
  return scorer_.score(r, k, lean(Hint::none)).margin;
}

std::optional<double> Detector::key_model_margin(std::string_view keys, bool with_end) const {
  return key_model().margin(keys, with_end);
}

bool Detector::statistics_agree(std::string_view text) const {
  double s = korean_margin(text, text);
  std::optional<double> m = key_model().margin(text, true);
  if (!m)
    return false;
  // The weaker one measure, the stronger the other must be. A score of -1.0 is below -0.6, so a
  // key margin of 8 does not suffice but one of 12 does.
  return (s >= -0.6 && *m >= 6.0) || (s >= -1.5 && *m >= 12.0);
}

void Detector::add_lexeme_for_test(std::string_view word, bool korean, std::uint8_t cost) {
  // Copied on first write, and again when a copy of this detector still shares the copy.
  auto own = [](std::shared_ptr<const Trie>& shared, std::shared_ptr<Trie>& copy) -> Trie& {
    // This detector alone holds the copy twice, as shared trie and as own copy. More than two
    // owners means that a copied detector uses it too, so it is duplicated before writing and the
    // other stays unchanged.
    if (!copy || copy.use_count() > 2) {
      copy = std::make_shared<Trie>(*shared);
      shared = copy;
    }
    return *copy;
  };
  if (korean) {
    // Korean words are filed under the keys that type them, English ones under their lowercase
    // letters.
    own(korean_trie_, own_korean_trie_).add(hangul::to_keys(word), word, cost);
  } else {
    std::string lower = unicode::lower_str(word);
    own(english_trie_, own_english_trie_).add(lower, lower, cost);
  }
}

namespace internal {

namespace {

std::u16string decode(std::string_view text) {
  // UTF-16 needs no more units than UTF-8 has bytes, so this size is enough and is cut down at the
  // end.
  std::u16string out(text.size(), u'\0');
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (byte(i) < 0x80) {
      out[length++] = byte(i++);
      continue;
    }
    // Hangul syllables take three bytes, so these are decoded here: ED 95 9C gives 0xD55C, 한.
    if ((byte(i) & 0xF0) == 0xE0 && i + 2 < text.size() && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80) {
      char16_t unit =
          static_cast<char16_t>((byte(i) & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F));
      // Refuses three-byte forms of values below 0x800 and of surrogates, which are not valid
      // UTF-8. These, like two-byte and four-byte characters, send the whole text to the general
      // converter.
      if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
        out[length++] = unit;
        i += 3;
        continue;
      }
    }
    return unicode::to_utf16(text);
  }
  out.resize(length);
  return out;
}

}  // namespace

[[gnu::hot]] std::string str(std::u16string_view units) {
  // Nearly always ASCII, whose units are its bytes: copied in one pass.
  std::string out(units.size(), '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The first unit outside ASCII drops the work so far, and the whole text is converted the
    // general way.
    if (units[i] >= 0x80)
      return unicode::string(units);
    out[i] = static_cast<char>(units[i]);
  }
  return out;
}

[[gnu::hot]] std::u16string u16(std::string_view text) {
  constexpr std::size_t kRememberedBytes = 24;
  // Short texts are decoded straight away; only from 24 bytes on is the result looked up and
  // remembered.
  if (text.size() < kRememberedBytes)
    return decode(text);
  thread_local memo::Recent<std::u16string> recent;
  if (const std::u16string* known = recent.find(kPure, text))
    return *known;
  return recent.keep(kPure, text, decode(text));
}

// Finds the longest key text of each ending table, so that callers can limit how far back they
// search. The result is rebuilt when another Shared is passed. The reference points to memory of
// this thread that such a call overwrites, so it should not be held across one.
const KeyBounds& key_bounds(const Shared& shared) {
  thread_local std::uint64_t owner = 0;
  thread_local KeyBounds bounds;
  if (owner != shared.identity.value()) {
    owner = shared.identity.value();
    bounds = {};
    for (const auto& [keys, word] : shared.endings)
      bounds.endings = std::max(bounds.endings, keys.size());
    for (const auto& [keys, word] : shared.particles)
      bounds.particles = std::max(bounds.particles, keys.size());
    for (const auto& [keys, word] : shared.long_particles)
      bounds.long_particles = std::max(bounds.long_particles, keys.size());
  }
  return bounds;
}

[[gnu::hot]] std::string composed(std::string_view keys) {
  return scorer::reading(keys);
}

bool all_syllables(std::string_view text) {
  if (text.empty())
    return false;
  for (std::size_t pos = 0; pos < text.size();)
    if (!syllable(unicode::next(text, pos)))
      return false;
  return true;
}

bool has_syllable(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (syllable(unicode::next(text, pos)))
      return true;
  return false;
}

bool has_ascii_letter(std::string_view text) {
  return any_of(text, ascii_letter);
}

// True for Latin letters and syllables in one text, such as git은.
bool mixed(std::string_view text) {
  return has_ascii_letter(text) && has_syllable(text);
}

bool has_real_capital(std::string_view text) {
  return any_of(text, real_capital);
}

bool has_lone_jamo(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (is_lone_jamo(unicode::next(text, pos)))
      return true;
  return false;
}

// Works byte by byte. The bytes of a Korean character are all 0x80 or above and cannot be taken
// for one of the ASCII marks, so no character is split. A text of marks alone ends up wholly in
// the first part.
[[gnu::hot]] Edges split_edges(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_edge_punctuation(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && is_edge_punctuation(static_cast<unsigned char>(text[end - 1])))
    --end;
  return {text.substr(0, begin), text.substr(begin, end - begin), text.substr(end)};
}

[[gnu::hot]] bool developer(const Shared& shared, std::string_view word) {
  // Folding keeps an ASCII word's length, and no term is as long as the longest head.
  if (word.size() > shared.longest_head && all_of(word, [](char32_t c) { return c < 0x80; }))
    return false;
  // Asked about the same word by several rules of one key.
  thread_local memo::Recent<bool, 4> recent;
  // Filed under the identity of the word lists, so an answer from one set is not given for
  // another.
  if (const bool* known = recent.find(shared.identity.value(), word))
    return *known;
  return recent.keep(shared.identity.value(), word, shared.developer.contains(unicode::fold_key(word)));
}

bool core_listed(const Shared& shared, std::string_view word) {
  return shared.korean.contains(word) || shared.morphology.contains(word) ||
         shared.korean_words.contains(word);
}

bool listed_korean_word(const Shared& shared, std::string_view word) {
  // Composition::apply_shortcut() tests the same lists and the same extra word; a change here has
  // to be made there too.
  return core_listed(shared, word) || shared.context_korean.contains(word) || word == "양";
}

bool vowel_key(char32_t key) {
  // Built once by composing each character from A to z alone, so the table follows the composer's
  // own layout: k gives the vowel ㅏ and is marked, r gives the consonant ㄱ and is not.
  static const std::array<bool, 128> table = [] {
    std::array<bool, 128> keys{};
    for (char c = 'A'; c <= 'z'; ++c) {
      std::u16string composed = u16(hangul::compose(std::string(1, c)));
      keys[static_cast<std::size_t>(c)] = composed.size() == 1 && is_lone_vowel(composed[0]);
    }
    return keys;
  }();
  // The bound is tested before the table is read, as callers may pass characters outside ASCII.
  return key < 128 && table[key];
}

bool undecided(const Detector& detector,
               std::string_view raw,
               std::string_view keys,
               std::string_view context,
               const prefs::Lookup* learned) {
  // A caller that has already looked the word up passes its result, which saves a second search
  // and keeps one decision on one answer.
  if (learned)
    return learned->undecided;
  return detector.preferences()->try_get(raw, keys, context).undecided;
}

std::optional<double> key_margin(const Detector& detector, std::string_view keys, bool with_end) {
  return detector.key_model().margin(keys, with_end);
}

bool in_list(std::span<const std::string_view> list, std::string_view word) {
  for (std::string_view entry : list)
    if (entry == word)
      return true;
  return false;
}

}  // namespace internal

}  // namespace gareum::detector
