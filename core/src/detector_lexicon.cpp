// The lexicon: its build from the embedded lists and the built-in vocabularies, the tries and word tests.
#include "detector_lexicon.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <future>
#include <optional>
#include <type_traits>

#include "detector_internal.h"
#include "detector_vocabulary.h"
#include "hangul.h"
#include "resources.h"
#include "unicode.h"

// Turns the embedded word lists and built-in vocabularies into one `Shared` lexicon, then answers
// word questions from it. `Shared::get` builds on first use through `build`, which takes the two
// large lists from a prepared image or from gzip data and passes them to `build_from`. There the
// English and Korean tries fill on their own threads from lists that are no longer changed, while
// the calling thread fills the sets and joins both before returning. The tries map key sequences
// to words with a cost, and the sets serve the word tests, which fold case the same way as the
// stored keys. `longest_head`, computed last, lets those tests turn long words away early.
GAREUM_EMBEDDED(en_core_txt)
GAREUM_EMBEDDED(ko_words_txt_gz)
GAREUM_EMBEDDED(en_words_txt_gz)
GAREUM_TABLE_IMAGE(word_lists_image)

namespace gareum::detector {
namespace {

// When two words share the same keys in a trie, the lower cost keeps the place, so a core word at
// 10 is not displaced by a built form at 13.
constexpr std::int32_t kCoreCost = 10;
constexpr std::int32_t kMorphologyCost = 13;
constexpr std::int32_t kParticleCost = 8;

bool is_white(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}
bool is_ascii_letter(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
// Looks at a single UTF-16 unit, so half of a surrogate pair has the surrogate category and does
// not count as lower case.
bool is_lower_letter(char16_t u) {
  return u_charType(u) == U_LOWERCASE_LETTER;
}

// Short ASCII words are tested in place: upper- or lower-cased into a buffer on the stack.
constexpr std::size_t kShortWord = 64;
struct AsciiWord {
  char text[kShortWord + 1];  // one spare byte for a stem's added "E"
  std::size_t size = 0;
  std::string_view view() const { return {text, size}; }
};

// Gives nullopt for more than 64 units or for a non-ASCII unit, which sends the caller to its
// slower Unicode path. Works for UTF-8 bytes and for UTF-16 units alike.
template <class Units>
std::optional<AsciiWord> ascii_word(const Units& units, bool upper) {
  if (units.size() > kShortWord)
    return std::nullopt;
  AsciiWord word;
  for (auto unit : units) {
    // Going through the unsigned type keeps a byte of 0x80 or more from being sign-extended where
    // `char` is signed.
    auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
    if (c >= 0x80)
      return std::nullopt;
    if (upper && c >= 'a' && c <= 'z')
      c -= 'a' - 'A';
    if (!upper && c >= 'A' && c <= 'Z')
      c += 'a' - 'A';
    word.text[word.size++] = static_cast<char>(c);
  }
  return word;
}

// The pieces are views into `text`, so its storage must outlive them. A run of white space yields
// no empty pieces.
std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = 0;
  bool inside = false;
  while (pos < text.size()) {
    // `next` moves `pos` past the character, so its first byte is remembered here: a word begins
    // at, or ends before, that byte.
    std::size_t here = pos;
    bool white = is_white(unicode::next(text, pos));
    if (white && inside)
      words.push_back(text.substr(start, here - start));
    if (!white && !inside)
      start = here;
    inside = !white;
  }
  if (inside)
    words.push_back(text.substr(start));
  return words;
}

// Scans forward only, because UTF-8 is decoded from the front: `end` moves past each character
// that is not white, so inner spaces stay. For " a b " begin is 1 and end is 4, giving "a b"; text
// that is all white gives an empty view.
std::string_view trim_white(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t pos = begin;
    if (!is_white(unicode::next(text, pos)))
      break;
    begin = pos;
  }
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();)
    if (!is_white(unicode::next(text, pos)))
      end = pos;
  return text.substr(begin, end - begin);
}

// Counts code points, not bytes: a Hangul syllable counts as one although it takes three bytes in
// UTF-8.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count)
    unicode::next(text, pos);
  return count;
}

// Compares one byte of `suffix` with one UTF-16 unit, so the suffix has to be ASCII.
bool ends_with(std::u16string_view text, std::string_view suffix) {
  if (suffix.size() > text.size())
    return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (text[text.size() - suffix.size() + i] != static_cast<char16_t>(suffix[i]))
      return false;
  return true;
}

// Empty input is false, so `counter_tail_in` turns down an empty word before its search starts.
bool all_syllables(std::u16string_view units) {
  if (units.empty())
    return false;
  for (char16_t u : units)
    if (!hangul::is_syllable(u))
      return false;
  return true;
}

template <class Set>
void insert_all(Set& set, std::span<const std::string_view> words) {
  for (std::string_view word : words)
    set.insert(word);
}

resources::Lazy<Shared> SHARED;

}  // namespace

// A repeated word is dropped, so the list holds each word once, in the order of first insertion.
void OrderedSet::add(std::string_view word) {
  if (set_.insert(word))
    list_.emplace_back(word);
}

std::optional<std::uint32_t> Node::child(char16_t unit) const {
  for (const auto& [edge, index] : children)
    if (edge == unit)
      return index;
  return std::nullopt;
}

// Walks from the root at index 0, adding nodes where the path ends, and leaves `word` on the last
// one.
template <class Unit>
void Trie::add_units(std::basic_string_view<Unit> keys, std::string_view word, std::int32_t cost) {
  // A changed trie takes a new identity, so an answer remembered under the old value is not
  // matched to the new contents.
  identity_ = memo::Identity();
  std::uint32_t at = 0;
  for (Unit each : keys) {
    auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(each));
    auto next = nodes_[at].child(unit);
    if (!next) {
      // The new node's index is the current size, so it must be read before the node is appended.
      // The child entry is also written first, and nodes are referred to by index, because
      // `emplace_back` may move the whole array and leave references dangling.
      next = static_cast<std::uint32_t>(nodes_.size());
      nodes_[at].children.emplace_back(unit, *next);
      nodes_.emplace_back();
    }
    at = *next;
  }
  Node& node = nodes_[at];
  // On equal cost the earlier word stays, so the order of the `add` calls matters for words with
  // the same keys.
  if (node.word && cost >= node.cost)
    return;
  node.word = std::string(word);
  node.cost = cost;
}

void Trie::add(std::u16string_view keys, std::string_view word, std::int32_t cost) {
  add_units(keys, word, cost);
}

void Trie::add(std::string_view keys, std::string_view word, std::int32_t cost) {
  // Keys are nearly always ASCII, whose UTF-16 units are its bytes.
  if (std::all_of(keys.begin(), keys.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    add_units(keys, word, cost);
  else
    add_units(std::u16string_view(unicode::to_utf16(keys)), word, cost);
}

// Appends the words whose keys begin at `start`, shortest first. The return value is how far into
// `keys` the walk looked: if unit 2 has no edge the result is 3, so later units cannot alter the
// matches. If the keys run out first, the result is `keys.size() + 1`, since one more key could
// still extend a match.
std::size_t Trie::matches(std::u16string_view keys,
                          std::u16string_view text,
                          std::size_t start,
                          bool korean,
                          bool particle,
                          std::vector<TrieMatch>& out) const {
  std::uint32_t at = 0;
  for (std::size_t i = start; i < keys.size(); ++i) {
    char16_t unit = keys[i];
    // On the two-set Korean keyboard these seven letters give a different jamo with Shift, so
    // their case must survive. Other capitals type the same jamo as the small letter and are
    // lowered like English.
    bool shifted_jamo = korean && std::u16string_view(u"EOPQRTW").find(unit) != std::u16string_view::npos;
    if (!shifted_jamo)
      unit = unicode::to_lower(unit);
    auto next = nodes_[at].child(unit);
    if (!next)
      return i + 1;
    at = *next;
    const Node& node = nodes_[at];
    // The second test leaves out a match of a single key.
    if (node.word && i > start) {
      // An English match is cut from `text`, so it keeps the case found there, while a Korean one
      // takes the word stored in the node. `text` may be shorter than `keys`, so both ends are
      // clamped to keep `substr` in range.
      std::size_t end = std::min(i + 1, text.size());
      std::string word = korean
                             ? *node.word
                             : unicode::string(text.substr(std::min(start, end), end - std::min(start, end)));
      out.push_back({std::move(word), i + 1, korean, node.cost, particle});
    }
  }
  return keys.size() + 1;
}

const std::shared_ptr<const Shared>& Shared::get() {
  return SHARED.get([] { return std::make_shared<const Shared>(build()); });
}

// `word_lists_image` writes this mark and `build` hands the same one to the reader, so the two
// sides must go on sharing it.
constexpr std::string_view kWordListsMagic = "Gareum word lists image 1";

// Korean goes first and English second. `build` reads them back in that order, so a change here
// needs the same change there.
std::string Shared::word_lists_image() const {
  resources::ImageWriter image(kWordListsMagic);
  korean_words.write(image);
  english_words.write(image);
  return image.take();
}

Shared Shared::build() {
  // The image made at build time from the same lists, when the program has it.
  if (std::optional<std::string_view> bytes = image_word_lists_image()) {
    resources::ImageReader image(*bytes, kWordListsMagic);
    resources::TextSet korean = resources::TextSet::read(image);
    resources::TextSet english = resources::TextSet::read(image);
    image.finish();
    return build_from(embedded_en_core_txt(), std::move(korean), std::move(english));
  }
  return build_from(embedded_en_core_txt(), word_list(embedded_ko_words_txt_gz()),
                    word_list(embedded_en_words_txt_gz()));
}

Shared Shared::build_from(std::string_view core_english,
                          resources::TextSet korean_words,
                          resources::TextSet english_words) {
  namespace vocab = vocabulary;
  // Declared before both futures and so destroyed after them. A future from `std::async` waits for
  // its thread in its destructor, so even when an exception leaves this function the threads are
  // done before the words they read go away.
  Shared s;

  // Words that fold to the same key count as one, and the first spelling is the one kept in
  // `english`.
  for (std::string_view word : split_white(core_english))
    if (s.english_keys.insert(unicode::fold_key(word)))
      s.english.emplace_back(word);

  // The English trie, the largest part of the build, on a thread of its own beside the rest; it reads
  // only the English words, which stay as they are from here on.
  std::future<std::shared_ptr<Trie>> english_trie = std::async(std::launch::async, [&english = s.english] {
    auto trie = std::make_shared<Trie>();
    for (const std::string& word : english) {
      std::string w = unicode::lower_str(word);
      trie->add(w, w, kCoreCost);
      // Words of one or two characters go in without inflected forms.
      std::size_t n = char_count(w);
      if (n <= 2)
        continue;
      for (std::string_view suffix : vocabulary::english_suffixes) {
        std::string inflected = w + std::string(suffix);
        trie->add(inflected, inflected, kCoreCost);
        // With `make` and a suffix `ing`, both `makeing` and `making` are stored. A word of three
        // characters or fewer, such as `use`, gets the plain joining only.
        if (n > 3 && w.back() == 'e') {
          std::string dropped = w.substr(0, w.size() - 1) + std::string(suffix);
          trie->add(dropped, dropped, kCoreCost);
        }
      }
    }
    return trie;
  });

  for (std::string_view word : vocab::core_korean)
    s.korean.add(word);

  // Two particles typed with the same keys share one entry: the later text replaces the earlier
  // one but keeps its position.
  for (std::string_view particle : vocab::particles) {
    std::string keys = hangul::to_keys(particle);
    auto same = std::find_if(s.particles.begin(), s.particles.end(),
                             [&](const auto& entry) { return entry.first == keys; });
    if (same != s.particles.end())
      same->second = std::string(particle);
    else
      s.particles.emplace_back(std::move(keys), std::string(particle));
  }

  // `particle_fits` leaves out pairs that do not go together in Korean, so a noun ending in a
  // vowel is not stored with 은. The verbal nouns below take their endings without such a test.
  for (std::string_view noun : vocab::particle_nouns)
    for (const auto& [keys, particle] : s.particles)
      if (particle_fits(noun, particle))
        s.morphology.add(std::string(noun) + particle);
  for (std::string_view noun : vocab::verbal_nouns)
    for (std::string_view ending : vocab::hada_endings)
      s.morphology.add(std::string(noun) + std::string(ending));

  // The Korean trie on a thread of its own too, over the core words and forms that stay as they are.
  std::future<std::shared_ptr<Trie>> korean_trie =
      std::async(std::launch::async, [&korean = s.korean, &morphology = s.morphology] {
        auto trie = std::make_shared<Trie>();
        // Core words of one syllable stay out of the trie but remain in `s.korean`, where exact
        // lookups still find them.
        for (const std::string& word : korean.words())
          if (char_count(word) > 1)
            trie->add(hangul::to_keys(word), word, kCoreCost);
        for (const std::string& form : morphology.words())
          trie->add(hangul::to_keys(form), form, kMorphologyCost);
        return trie;
      });

  auto particle_trie = std::make_shared<Trie>();
  for (const auto& [keys, particle] : s.particles)
    particle_trie->add(keys, particle, kParticleCost);

  // Particles are entered first, so an ending with the same keys replaces the particle's text.
  // `ending_words`, filled further down, takes its words from this finished map.
  for (const auto& [keys, particle] : s.particles)
    s.endings[keys] = particle;
  for (std::string_view ending : vocab::endings)
    s.endings[hangul::to_keys(ending)] = std::string(ending);

  // Gathers the openings of words made of ASCII letters only. A prefix is always shorter than its
  // word: `the` gives `th`, while `then` gives `th` and `the`.
  for (const std::string& word : s.english) {
    std::string lower = word;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (!std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      continue;
    if (lower.size() > 2)
      s.english_prefixes.insert(lower.substr(0, 2));
    if (lower.size() >= 4)
      s.english_prefixes.insert(lower.substr(0, 3));
  }

  s.korean_words = std::move(korean_words);
  s.english_words = std::move(english_words);
  // Developer terms are stored folded, unlike the sets below, so lookups in `developer` must fold
  // the word first.
  for (std::string_view term : vocab::developer_terms)
    s.developer.insert(unicode::fold_key(term));
  insert_all(s.chat, vocab::chat);
  insert_all(s.context_korean, vocab::context_korean);
  for (const auto& [keys, word] : s.endings)
    s.ending_words.insert(word);
  insert_all(s.counters, vocab::counters);
  insert_all(s.counter_suffixes, vocab::counter_suffixes);
  insert_all(s.letter_nouns, vocab::letter_nouns);
  insert_all(s.tail_heads, vocab::tail_heads);

  // `get` waits for the thread and rethrows an exception from it. Both calls must come before `s`
  // is returned, since the threads refer to its members.
  s.english_trie = english_trie.get();
  s.korean_trie = korean_trie.get();
  s.particle_trie = std::move(particle_trie);

  // Starts as a copy, so `tail_heads` has to be filled already. The same goes for `counters` and
  // `extended_counters`.
  s.technical_english = s.tail_heads;
  insert_all(s.technical_english, vocab::technical_words);
  s.extended_counters = s.counters;
  insert_all(s.extended_counters, vocab::further_counters);

  // Keeps particles of two or more syllables, indexed by the keys that type them. The extra forms
  // are added second and win when keys coincide.
  auto add_long = [&](std::string_view word) {
    if (char_count(word) > 1)
      s.long_particles[hangul::to_keys(word)] = std::string(word);
  };
  for (std::string_view particle : vocab::particles)
    add_long(particle);
  for (std::string_view form : vocab::long_particle_forms)
    add_long(form);

  // The longest suffix of `is_english` adds three units to a core word.
  const std::size_t core_longest = s.english_keys.empty() ? 0 : s.english_keys.longest_utf16() + 3;
  // Covers the lists `english_head` consults. A new list used there must be counted here too, or
  // its longest words would be rejected by length before any lookup.
  s.longest_head = std::max({core_longest, s.english_words.longest_utf16(), s.developer.longest_utf16(),
                             s.tail_heads.longest_utf16()});
  return s;
}

namespace {

// ASCII and longer than `bound`: its case forms have the same length, so no list of shorter words
// holds it.
bool long_ascii(std::string_view word, std::size_t bound) {
  return word.size() > bound && internal::all_of(word, [](char32_t c) { return c < 0x80; });
}

}  // namespace

namespace {

// `Shared::is_english` without its memory.
bool english_keys_hold(const Shared& s, std::string_view word) {
  // ASCII, the usual case, folds byte by byte: the same keys without the conversions.
  if (auto folded = ascii_word(word, true)) {
    // The key is in upper case, which for ASCII is the form `english_keys` stores.
    AsciiWord& key = *folded;
    if (s.english_keys.contains(key.view()))
      return true;
    for (std::string_view suffix : vocabulary::english_suffixes) {
      // At least three letters must remain in front of the suffix, matching the trie, which
      // inflects words of three characters or more.
      if (key.size <= suffix.size() + 2)
        continue;
      std::string_view end = key.view().substr(key.size - suffix.size());
      // Suffixes are written in lower case and the key in upper case, so each suffix letter is
      // raised before comparing.
      if (!std::equal(end.begin(), end.end(), suffix.begin(),
                      [](char a, char b) { return a == b - 'a' + 'A'; }))
        continue;
      std::size_t stem = key.size - suffix.size();
      if (s.english_keys.contains(key.view().substr(0, stem)))
        return true;
      // Undoes a dropped final e: for `MAKING` with the suffix `ing` the stem length is 3, the `I`
      // there becomes `E`, the size becomes 4 and `MAKE` is looked up. It works on a copy because
      // the loop still needs `key` for other suffixes.
      AsciiWord with_e = key;
      with_e.text[stem] = 'E';
      with_e.size = stem + 1;
      if (s.english_keys.contains(with_e.view()))
        return true;
    }
    return false;
  }
  // Reached by words with non-ASCII characters or more than 64 bytes. It applies the same rule,
  // with lengths counted in UTF-16 units.
  if (s.english_keys.contains(unicode::fold_key(word)))
    return true;
  std::u16string w = unicode::to_utf16(word);
  for (char16_t& unit : w)
    unit = unicode::to_lower(unit);
  for (std::string_view suffix : vocabulary::english_suffixes) {
    if (w.size() <= suffix.size() + 2 || !ends_with(w, suffix))
      continue;
    std::string stem = unicode::string(std::u16string_view(w).substr(0, w.size() - suffix.size()));
    if (s.english_keys.contains(unicode::fold_key(stem)) ||
        s.english_keys.contains(unicode::fold_key(stem + "e")))
      return true;
  }
  return false;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] bool Shared::is_english(std::string_view word) const {
  if (long_ascii(word, longest_head))
    return false;
  // The rules of one key ask about the same word several times.
  thread_local memo::Recent<bool, 4> recent;
  // The memory belongs to the thread, not to this object, so entries carry the lexicon's identity
  // and another `Shared` cannot receive this one's answers.
  if (const bool* known = recent.find(identity.value(), word))
    return *known;
  return recent.keep(identity.value(), word, english_keys_hold(*this, word));
}

// Accepts more than `is_english`: words of the big English list count too, both as listed and with
// a suffix taken off, again with at least three bytes of stem left.
[[gnu::hot]] bool Shared::known_english(std::string_view word) const {
  // A listed word with the longest suffix is three units longer.
  if (long_ascii(word, longest_head + 3))
    return false;
  // The rules of one key ask about the same word several times.
  thread_local memo::Recent<bool, 4> recent;
  if (const bool* known = recent.find(identity.value(), word))
    return *known;
  auto listed = [&] {
    if (is_english(word))
      return true;
    std::string lower = unicode::lower_str(word);
    if (english_words.contains(lower))
      return true;
    for (std::string_view suffix : vocabulary::english_suffixes) {
      if (lower.size() <= suffix.size() + 2 || !lower.ends_with(suffix))
        continue;
      std::string stem = lower.substr(0, lower.size() - suffix.size());
      if (english_words.contains(stem) || english_words.contains(stem + "e"))
        return true;
    }
    return false;
  };
  return recent.keep(identity.value(), word, listed());
}

// Heads under three units pass only as a developer term or a tail head. Words of the big list must
// match as they stand here, without taking off a suffix.
bool Shared::english_head(std::u16string_view head) const {
  // Past every listed length only a camel-case identifier can pass, and that needs a capital.
  if (head.size() > longest_head) {
    auto upper = [](char16_t u) { return u < 0x80 ? (u >= u'A' && u <= u'Z') : unicode::is_upper(u); };
    // The head is longer than a bound of zero or more, so it has at least one unit and `substr(1)`
    // cannot throw.
    return internal::any_of(head.substr(1), upper) && is_english_identifier(head);
  }
  if (auto upper = ascii_word(head, true)) {
    // The lower-case form of an ASCII word is its upper-case form with the letters moved back.
    AsciiWord lower = *upper;
    for (std::size_t i = 0; i < lower.size; ++i)
      if (lower.text[i] >= 'A' && lower.text[i] <= 'Z')
        lower.text[i] = static_cast<char>(lower.text[i] + ('a' - 'A'));
    if (head.size() >= 3 &&
        (is_english(upper->view()) || english_words.contains(lower.view()) || is_english_identifier(head)))
      return true;
    return developer.contains(upper->view()) || tail_heads.contains(lower.view());
  }
  std::string text = unicode::string(head);
  std::string lower = unicode::lower_str(text);
  if (head.size() >= 3 && (is_english(text) || english_words.contains(lower) || is_english_identifier(head)))
    return true;
  return developer.contains(unicode::fold_key(text)) || tail_heads.contains(lower);
}

// Tells whether a camel-case word splits into pieces that all pass `is_english`; a word without an
// inner capital is refused at once, as `identifier_split` would do for want of a cut.
bool Shared::is_english_identifier(std::u16string_view word) const {
  // A split needs a capital after the first unit.
  auto upper = [](char16_t u) { return u < 0x80 ? (u >= u'A' && u <= u'Z') : unicode::is_upper(u); };
  if (word.size() < 2 || !internal::any_of(word.substr(1), upper))
    return false;
  return identifier_split(word, [&](std::size_t start, std::size_t end) {
    std::u16string_view piece = word.substr(start, end - start);
    if (auto ascii = ascii_word(piece, true))
      return is_english(ascii->view());
    return is_english(unicode::string(piece));
  });
}

// Calls `english_piece` with half-open ranges, left to right, and is true only if there is a cut
// and every piece passes. `parseHTMLText` is tested as (0,5), (5,9) and (9,13): parse, HTML, Text.
bool Shared::identifier_split(std::u16string_view word,
                              const std::function<bool(std::size_t, std::size_t)>& english_piece) {
  if (word.size() < 2)
    return false;
  auto upper = [](char16_t u) { return u < 0x80 ? (u >= u'A' && u <= u'Z') : unicode::is_upper(u); };
  auto lower = [](char16_t u) { return u < 0x80 ? (u >= u'a' && u <= u'z') : is_lower_letter(u); };
  // Pieces are tested as the cuts are found, so a failing first piece ends the scan.
  std::size_t start = 0;
  bool cut = false;
  for (std::size_t i = 1; i <= word.size(); ++i) {
    bool here = false;
    // Cuts before a capital that follows a small letter, or before the last capital of a run when
    // a small letter comes next. A capital after a digit makes no cut.
    if (i < word.size() && upper(word[i]))
      here = lower(word[i - 1]) || (upper(word[i - 1]) && i + 1 < word.size() && lower(word[i + 1]));
    if (!here && i < word.size())
      continue;
    // At the end without a cut the word is one piece, so it fails here and the callback is never
    // asked about it.
    if (i == word.size() && !cut)
      return false;
    if (!english_piece(start, i))
      return false;
    cut = true;
    start = i;
  }
  return true;
}

// Tries to read the word as up to two counters, then any number of counter suffixes, then nothing
// or one ending. Since the ending test comes first, a word that is itself an ending passes without
// a counter.
bool Shared::counter_tail_in(std::string_view word, const WordSet& counter_set) const {
  std::u16string units = unicode::to_utf16(word);
  if (!all_syllables(units))
    return false;
  // Backtracks over every prefix length, so a short counter that leads nowhere does not hide a
  // longer one. `depth` is the number of counters taken; a suffix needs at least one before it and
  // sets depth to 2, after which no further counter is accepted. Syllables are single UTF-16
  // units, so a cut cannot split a character.
  std::function<bool(std::u16string_view, int)> rest = [&](std::u16string_view chars, int depth) {
    if (chars.empty() || ending_words.contains(unicode::string(chars)))
      return true;
    for (std::size_t i = 1; i <= chars.size(); ++i) {
      std::string prefix = unicode::string(chars.substr(0, i));
      std::u16string_view remainder = chars.substr(i);
      if (depth < 2 && counter_set.contains(prefix) && rest(remainder, depth + 1))
        return true;
      if (depth >= 1 && counter_suffixes.contains(prefix) && rest(remainder, 2))
        return true;
    }
    return false;
  };
  return rest(units, 0);
}

resources::TextSet word_list(std::string_view gzip_bytes) {
  std::string text = resources::gunzip(gzip_bytes);
  resources::TextSet words;
  for (std::string_view line : resources::read_lines(text)) {
    // The `#` is looked for before trimming, so a line counts as a comment only when it begins
    // with that character.
    if (line.empty() || line.front() == '#')
      continue;
    std::string_view word = trim_white(line);
    if (!word.empty())
      words.insert(word);
  }
  return words;
}

// Chooses by the final consonant of the stem's last syllable, so that syllable should be Hangul.
// Particles not named below go with any stem.
bool particle_fits(std::string_view stem, std::string_view particle) {
  std::u16string units = unicode::to_utf16(stem);
  // Unicode lays syllables out in blocks of 28 by final consonant: 0 is none and 8 is ㄹ. So 나
  // gives 0 and takes 는, 집 gives 17 and takes 은, and 길 gives 8 and takes 로 rather than 으로. An
  // empty stem gets -16, which is neither 0 nor 8, and is treated like 집.
  int final_index = units.empty() ? -16 : (static_cast<int>(units.back()) - 0xAC00) % 28;
  if (particle == "은" || particle == "이" || particle == "을" || particle == "과")
    return final_index != 0;
  if (particle == "는" || particle == "가" || particle == "를" || particle == "와")
    return final_index == 0;
  if (particle == "로")
    return final_index == 0 || final_index == 8;
  if (particle == "으로" || particle == "으로부터")
    return final_index != 0 && final_index != 8;
  return true;
}

// True means Hangul syllables without ASCII letters, false the reverse. Text with both or neither,
// such as digits alone, gives nullopt.
std::optional<bool> language_of(std::string_view text) {
  bool hangul = false, letter = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    if (hangul::is_syllable(c))
      hangul = true;
    if (c < 0x80 && is_ascii_letter(static_cast<char16_t>(c)))
      letter = true;
  }
  if (hangul == letter)
    return std::nullopt;
  return hangul;
}

// Cuts where ASCII letters meet anything else and returns half-open ranges that cover the word
// without gaps: `api서버` gives (0,3) and (3,5). An empty word gives no parts.
std::vector<std::pair<std::size_t, std::size_t>> token_parts(std::u16string_view word) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= word.size(); ++i)
    if (i == word.size() || is_ascii_letter(word[i]) != is_ascii_letter(word[i - 1])) {
      parts.emplace_back(start, i);
      start = i;
    }
  return parts;
}

// Keeps the leading capitals of `typed` and takes the rest from `keys`: `THeLLO` with `thello`
// gives `THello`.
std::optional<std::u16string> released_caps(std::u16string_view typed, std::u16string_view keys) {
  std::size_t shorter = std::min(typed.size(), keys.size());
  std::size_t i = 0;
  while (i < shorter && typed[i] >= u'A' && typed[i] <= u'Z' && typed[i] - u'A' + u'a' == keys[i])
    ++i;
  // Requires at least one leading capital, equal lengths, and a letter right after the capitals
  // that is the same in both. A word in capitals throughout has no such letter and gives nullopt.
  if (i == 0 || typed.size() != keys.size() || i >= typed.size() || typed[i] != keys[i] ||
      !is_ascii_letter(typed[i]))
    return std::nullopt;
  std::u16string restored(keys);
  restored.replace(0, i, typed.substr(0, i));
  return restored;
}

// Double quotes and backticks count as brackets here as well.
bool is_bracket(char16_t unit) {
  static constexpr internal::AsciiSet brackets(R"("()<>[]`{})");
  return brackets.contains(unit);
}

// Labels the lists that hold the word, or the Hangul composed from `keys`. `core-en` goes through
// `is_english` and so includes suffixed forms, while `big-en` needs the listed word itself.
std::vector<std::string> lexicon_report(const Shared& shared, std::string_view word, std::string_view keys) {
  std::vector<std::string> labels;
  if (shared.is_english(word))
    labels.push_back("core-en");
  if (shared.english_words.contains(unicode::lower_str(word)))
    labels.push_back("big-en");
  if (shared.developer.contains(unicode::fold_key(word)))
    labels.push_back("dev");
  std::string reading = hangul::compose(keys);
  if (shared.korean.contains(reading))
    labels.push_back("core-ko");
  if (shared.morphology.contains(reading))
    labels.push_back("morph");
  if (shared.korean_words.contains(reading))
    labels.push_back("big-ko");
  if (shared.context_korean.contains(reading))
    labels.push_back("ctx-ko");
  return labels;
}

std::vector<std::pair<std::string, std::vector<std::string>>> vocabularies_for_test(const Shared& shared) {
  auto list = [](std::span<const std::string_view> words) {
    return std::vector<std::string>(words.begin(), words.end());
  };
  std::vector<std::string> particles, endings;
  for (const auto& [keys, particle] : shared.particles)
    particles.push_back(keys + "\t" + particle);
  for (const auto& [keys, word] : shared.endings)
    endings.push_back(keys + "\t" + word);
  // Sorted by keys, so the result does not depend on the map's own order. Particles keep the order
  // in which they were first added.
  std::sort(endings.begin(), endings.end());
  return {
      {"korean", shared.korean.words()},
      {"morphology", shared.morphology.words()},
      {"particles", particles},
      {"developer", list(vocabulary::developer_terms)},
      {"chat", list(vocabulary::chat)},
      {"english", shared.english},
      {"endings", endings},
      {"counters", list(vocabulary::counters)},
      {"counter_suffixes", list(vocabulary::counter_suffixes)},
      {"letter_nouns", list(vocabulary::letter_nouns)},
      {"tail_heads", list(vocabulary::tail_heads)},
  };
}

}  // namespace gareum::detector
