// The detector's shared lexicon: word lists, built-in vocabularies, key-sequence tries and word tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "memo.h"
#include "resources.h"

namespace gareum::detector {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
// String sets and maps that are probed with borrowed text. The sets are flat: a word that is not
// there, as most asked on a key are not, costs one probe of the table instead of a walk of nodes.
using WordSet = resources::TextSet;
using WordMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// A word list without repeats that keeps the order of first insertion.
class OrderedSet {
 public:
  void add(std::string_view word);
  bool contains(std::string_view text) const { return set_.contains(text); }
  const std::vector<std::string>& words() const { return list_; }
  std::size_t size() const { return list_.size(); }

 private:
  std::vector<std::string> list_;
  WordSet set_;
};

struct Node {
  std::optional<std::string> word;
  std::vector<std::pair<char16_t, std::uint32_t>> children;  // edge unit -> node index
  std::int32_t cost = 0;

  std::optional<std::uint32_t> child(char16_t unit) const;
};

struct TrieMatch {
  std::string word;
  std::size_t end = 0;
  bool korean = false;
  std::int32_t cost = 0;
  bool particle = false;
};

// A trie over UTF-16 units; node 0 is the root. The lowest cost wins, the first among equals.
class Trie {
 public:
  Trie() : nodes_(1) {}
  void add(std::u16string_view keys, std::string_view word, std::int32_t cost);
  void add(std::string_view keys, std::string_view word, std::int32_t cost);
  // Appends the matches of two units or more that start at `start`, shortest first. Returns how far
  // the walk read: the position after the unit that had no edge, or one past the end of `keys` when
  // the walk was still going there (a longer text may hold longer matches).
  std::size_t matches(std::u16string_view keys,
                      std::u16string_view text,
                      std::size_t start,
                      bool korean,
                      bool particle,
                      std::vector<TrieMatch>& out) const;
  const std::vector<Node>& nodes() const { return nodes_; }
  // Renewed by every change, so per-thread memories never answer for an older content.
  std::uint64_t identity() const { return identity_.value(); }

 private:
  template <class Unit>
  void add_units(std::basic_string_view<Unit> keys, std::string_view word, std::int32_t cost);

  std::vector<Node> nodes_;
  memo::Identity identity_;
};

struct Shared {
  std::vector<std::string> english;
  OrderedSet korean;
  std::vector<std::pair<std::string, std::string>> particles;  // key sequence, particle
  OrderedSet morphology;
  WordSet english_keys;
  WordSet english_prefixes;
  resources::TextSet korean_words;
  resources::TextSet english_words;
  WordSet developer;
  WordSet chat;
  WordSet context_korean;
  WordMap endings;  // key sequence -> word
  WordSet ending_words;
  WordSet counters;
  WordSet counter_suffixes;
  WordSet letter_nouns;
  WordSet tail_heads;
  std::shared_ptr<const Trie> english_trie;
  std::shared_ptr<const Trie> korean_trie;
  std::shared_ptr<const Trie> particle_trie;
  WordSet technical_english;
  WordSet extended_counters;
  WordMap long_particles;  // key sequence -> word
  // No head longer than this (in UTF-16 units) passes `english_head` without a capital letter.
  std::size_t longest_head = 0;
  memo::Identity identity;  // names this lexicon in the per-thread memories of the detector

  // The process-wide lexicon, built once from the embedded lists.
  static const std::shared_ptr<const Shared>& get();
  static Shared build();
  // The same build from a given core English text and word lists.
  static Shared build_from(std::string_view core_english,
                           resources::TextSet korean_words,
                           resources::TextSet english_words);
  // The two word lists as a table image, read back by the embedded build in place of the lists.
  std::string word_lists_image() const;

  bool is_english(std::string_view word) const;
  bool known_english(std::string_view word) const;
  bool english_head(std::u16string_view head) const;
  bool is_english_identifier(std::u16string_view word) const;
  // The camel-case split of `is_english_identifier`, with the English test of each piece [start, end)
  // left to the caller (who may remember the answers across calls).
  static bool identifier_split(std::u16string_view word,
                               const std::function<bool(std::size_t, std::size_t)>& english_piece);
  bool counter_tail_in(std::string_view word, const WordSet& counters) const;
};

// The words of an embedded gzip list, one a line after its comment lines.
resources::TextSet word_list(std::string_view gzip_bytes);
// Whether the particle's form suits the final consonant of the stem's last syllable.
bool particle_fits(std::string_view stem, std::string_view particle);
// true Korean (Hangul syllables, no ASCII letter), false English (the reverse), none otherwise.
std::optional<bool> language_of(std::string_view text);
// Maximal runs of ASCII letters and of everything else, as [start, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> token_parts(std::u16string_view word);
// The keys with the capitals of a held Shift put back, when the typed text shows them.
std::optional<std::u16string> released_caps(std::u16string_view typed, std::u16string_view keys);
bool is_bracket(char16_t unit);

// Diagnostics: the labels of the lists that hold a word, and the built-in lists by name.
std::vector<std::string> lexicon_report(const Shared& shared, std::string_view word, std::string_view keys);
std::vector<std::pair<std::string, std::vector<std::string>>> vocabularies_for_test(const Shared& shared);

}  // namespace gareum::detector
