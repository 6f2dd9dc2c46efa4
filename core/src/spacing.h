// Conservative Korean spacing: a space before dependent nouns and auxiliary predicates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::spacing {

struct Correction {
  std::string text;
  std::vector<std::string_view> rules;  // the rule id behind each inserted space, in text order
};

// Longer texts, in UTF-16 code units, pass through unexamined.
constexpr std::size_t kTextLimit = 256;

// A list of syllable words; a word written with a leading "^" is anchored at the run's start.
using WordList = std::vector<std::u32string_view>;
// One mark slot per position of a run: the id of the rule that wants a space before it.
using Marks = std::vector<std::string_view>;

Correction correct(std::string_view text);

// Whether run[0 ..= i] ends with one of the words.
bool ends_listed(std::u32string_view run, std::size_t i, const WordList& list);
// Whether run[start ..] is exactly one of the words (an empty rest never is).
bool tail(std::u32string_view run, std::size_t start, const WordList& list);
// Where a verb begins from `start`, directly or after one of the particles.
std::optional<std::size_t> verb(std::u32string_view run,
                                std::size_t start,
                                const WordList& particles,
                                const WordList& verbs);
// The shared rule of 거 and 것 at position i.
void geot(std::u32string_view run,
          std::size_t i,
          Marks& marks,
          const WordList& endings,
          const WordList& exceptions,
          const WordList* first_syllables,
          std::string_view rule_id);

}  // namespace gareum::spacing
