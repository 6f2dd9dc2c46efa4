// The detector: Korean or English for the keys of one word, while typed and at the word boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context.h"
#include "detector_lexicon.h"
#include "prefs.h"
#include "scorer.h"

namespace gareum::detector {

// How a decision was reached; ordered, so a word made of pieces takes the lowest class.
enum class Confidence : std::uint8_t { Uncertain, Pattern, Known, Personal, Explicit };

// "Uncertain", "Pattern", "Known", "Personal", "Explicit".
std::string_view confidence_name(Confidence confidence);

// The language of the text before a word: 0 English, 1 Korean, 2 none.
enum class Hint : std::uint8_t { english = 0, korean = 1, none = 2 };

// true Korean, false English, none unknown.
Hint hint_of(std::optional<bool> language);

// The decision on one word or one piece of a word.
struct Decision {
  std::string text;         // the reading chosen
  std::string alternative;  // the other reading, shown as the hint; may equal `text`
  std::string reason;       // the Korean label of the rule that decided
  bool korean = false;
  Confidence confidence = Confidence::Uncertain;

  Decision() = default;
  Decision(std::string text,
           std::string alternative,
           bool korean,
           std::string_view reason,
           Confidence confidence);
  static Decision new_(std::string text,
                       std::string alternative,
                       bool korean,
                       std::string_view reason,
                       Confidence confidence) {
    return Decision(std::move(text), std::move(alternative), korean, reason, confidence);
  }

  bool operator==(const Decision&) const = default;
};

// What the streaming decision knows of the line before the word.
struct LineRecord {
  bool after_text = false;    // the word follows other text directly
  bool after_edit = false;    // what precedes the caret was edited outside the session
  bool after_symbol = false;  // the word starts right after a passed-through symbol
  Hint language = Hint::none;
  bool search_field = false;  // the field completes what is typed

  bool operator==(const LineRecord&) const = default;
};

// Character sets of the decisions (all ASCII).
bool is_edge_punctuation(char32_t c);  // . , ! ? ; : ( ) [ ] { } " '
bool is_piece_separator(char32_t c);   // ( ) [ ] { } " ' `
bool is_path_character(char32_t c);    // / @ \ _
bool is_shifted_jamo_key(char32_t c);  // E O P Q R T W
bool is_lone_jamo(char32_t c);         // U+3131..U+3163
bool is_lone_vowel(char32_t c);        // U+314F..U+3163

// The keys composed on the 2-set layout, present only when the result is all Hangul syllables.
std::optional<std::string> syllables(std::u16string_view keys);
std::optional<std::string> syllables(std::string_view keys);

// One reading of a mixed word and its cost; lower is better.
struct Candidate {
  std::string text;
  std::int32_t cost = 0;

  bool operator==(const Candidate&) const = default;
};

// The two cheapest distinct readings seen so far; among equal costs the earlier stays.
struct BestTwo {
  std::optional<Candidate> first;
  std::optional<Candidate> second;

  void add(Candidate candidate);
};

class Detector {
 public:
  // The engine's detector: the home folder and the engine's learned preferences.
  static Detector with_preferences(std::string_view home,
                                   std::shared_ptr<prefs::WordPreferences> preferences);
  // The same with fresh, empty preferences of its own.
  static Detector new_(std::string_view home);
  // A detector on given tables (fixtures); a null key model stands for the embedded one.
  static Detector with_models(std::string_view home,
                              std::shared_ptr<prefs::WordPreferences> preferences,
                              std::shared_ptr<const Shared> shared,
                              std::shared_ptr<const scorer::LanguageModel> model,
                              std::shared_ptr<const context::KeyboardModel> key_model = nullptr);

  // Whole-word decision.
  Decision decide(std::string_view raw) const;
  Decision decide_with(std::string_view raw,
                       std::string_view keys,
                       std::string_view context,
                       Hint hint) const;
  Decision decide_default(std::string_view raw, std::string_view keys, Hint hint, bool streaming) const;
  // `learned`, in this and the refinements below: the word's entry when the caller looked it up already.
  Decision apply_preferences(const prefs::WordPreferences& preferences,
                             std::string_view raw,
                             std::string_view keys,
                             std::string_view context,
                             Decision decision,
                             const prefs::Lookup* learned = nullptr) const;
  Decision decide_piece(std::string_view raw,
                        std::string_view keys,
                        Hint hint,
                        std::optional<char16_t> previous_bracket,
                        bool letter_before,
                        bool streaming) const;
  bool is_korean_chat(std::string_view hangul, std::string_view run, std::string_view run_keys) const;

  // Words that join English and Korean without a space.
  std::optional<Decision> capital_split(std::u16string_view raw, std::u16string_view keys) const;
  std::optional<Decision> mixed_word(std::u16string_view raw, std::u16string_view keys) const;
  std::optional<Decision> english_with_ending(std::u16string_view raw, std::u16string_view keys) const;
  std::optional<Decision> korean_then_english(std::u16string_view raw, std::u16string_view keys) const;
  std::optional<Decision> numeric_unit(std::string_view text) const;
  std::optional<Decision> counter_after_number(std::string_view raw, std::string_view keys) const;
  bool vowel_slip(std::u16string_view typed, std::u16string_view variant) const;
  bool listed_word(std::string_view word) const;
  bool listed_korean(std::string_view keys) const;

  // The hybrid switch's baseline language (true = Korean).
  Decision apply_baseline(std::string_view raw,
                          std::string_view keys,
                          Decision decision,
                          bool baseline) const;
  Decision decide_assisted(std::string_view raw,
                           std::string_view keys,
                           std::string_view context,
                           Hint hint,
                           bool baseline) const;

  // Look-back at commit time.
  bool streaming_korean_anchor(std::string_view raw, std::string_view keys) const;
  bool agreed_korean_anchor(std::string_view raw, std::string_view keys) const;
  bool english_collision(std::string_view text) const;
  std::optional<std::string> reconsider_korean(std::string_view raw,
                                               std::string_view keys,
                                               std::string_view context) const;
  std::optional<std::string> reconsider_english(std::string_view raw,
                                                std::string_view keys,
                                                std::string_view reading,
                                                std::string_view next,
                                                bool next_word_test) const;

  // Streaming decision and its refinements.
  Decision decide_streaming(std::string_view raw,
                            std::string_view keys,
                            std::string_view context,
                            Hint hint,
                            const LineRecord& line,
                            Hint last_reading) const;
  Decision refine_usage(std::string_view raw,
                        std::string_view keys,
                        std::string_view context,
                        Hint hint,
                        const LineRecord& line,
                        Decision current,
                        const prefs::Lookup* learned = nullptr) const;
  bool short_word(std::string_view keys,
                  std::string_view syllable,
                  Hint hint,
                  bool line_context,
                  bool english,
                  bool settled) const;
  Decision refine_commit(std::string_view raw,
                         std::string_view keys,
                         std::string_view context,
                         Hint hint,
                         Decision current,
                         const prefs::Lookup* learned = nullptr) const;
  Decision refine_partial(std::string_view raw,
                          std::string_view keys,
                          std::string_view context,
                          Hint last_reading,
                          bool english_flag,
                          Decision current,
                          const prefs::Lookup* learned = nullptr) const;
  Decision refine_transposed(std::string_view raw, std::string_view keys, Decision current) const;

  // Small measures.
  std::optional<std::string> ending_for(std::string_view keys) const;
  double korean_margin(std::string_view raw, std::string_view keys) const;
  std::optional<double> key_model_margin(std::string_view keys, bool with_end) const;
  bool statistics_agree(std::string_view text) const;

  // Test hook: adds a word to this detector's own copy of a trie.
  void add_lexeme_for_test(std::string_view word, bool korean, std::uint8_t cost);

  const Shared& shared() const { return *shared_; }
  const std::shared_ptr<prefs::WordPreferences>& preferences() const { return preferences_; }
  // The engine sets the sensitivity and the per-application bias here.
  scorer::LanguageScorer& scorer() { return scorer_; }
  const scorer::LanguageScorer& scorer() const { return scorer_; }
  // The context key model, built on first use.
  const context::KeyboardModel& key_model() const;
  const std::u16string& home() const { return home_; }
  const std::u16string& home_keys() const { return home_keys_; }
  const Trie& english_trie() const { return *english_trie_; }
  const Trie& korean_trie() const { return *korean_trie_; }

 private:
  Detector(std::string_view home,
           std::shared_ptr<prefs::WordPreferences> preferences,
           std::shared_ptr<const Shared> shared,
           std::shared_ptr<const scorer::LanguageModel> model,
           std::shared_ptr<const context::KeyboardModel> key_model);

  std::u16string home_;
  std::u16string home_keys_;
  std::shared_ptr<prefs::WordPreferences> preferences_;
  std::shared_ptr<const Shared> shared_;
  std::shared_ptr<const Trie> english_trie_;
  std::shared_ptr<const Trie> korean_trie_;
  std::shared_ptr<Trie> own_english_trie_;  // this detector's copy, made on first write
  std::shared_ptr<Trie> own_korean_trie_;
  scorer::LanguageScorer scorer_;
  std::shared_ptr<const context::KeyboardModel> key_model_;
};

}  // namespace gareum::detector
