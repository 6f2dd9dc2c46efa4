// The replay's result document: one row per word, the derived trace values and the compact JSON form.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::prompt_replay {

// What the replay recorded for one word.
struct WordRecord {
  std::string word;
  std::string keys;
  std::string effective_context;
  std::string context;
  std::string confidence;             // "" when no decision came during the key letters
  std::vector<std::string> previews;  // trace only: the marked text after each key letter
  std::vector<double> key_latencies;  // trace only: microseconds per key letter
  std::string word_text;              // everything the word put on the line
  std::string final_text;             // the ending key's commit text, trailing spaces removed
  double commit_latency = 0.0;        // microseconds spent on the ending key
  std::size_t sentence_index = 0;
  std::size_t word_index = 0;
};

// The fields a traced row adds to the four of every row.
struct Trace {
  double commit_elapsed_us = 0.0;
  bool commit_flip = true;
  std::string context;
  std::string effective_context;
  std::vector<double> elapsed_us;
  std::vector<std::string> preview;
  std::size_t sentence_index = 0;
  std::optional<std::string> settled_text;
  std::optional<std::size_t> stable_key;
  std::string typed_text;
  std::size_t word_index = 0;
};

struct Row {
  std::string confidence;
  std::string keys;
  std::string text;  // also the traced row's "final"
  std::string word;
  std::optional<Trace> trace;
};

struct Document {
  std::string id;
  std::vector<Row> rows;
};

constexpr int kSchema = 1;

// What a perfect input method shows after each key of the word: Hangul runs compose key by key,
// other runs appear as typed.
std::vector<std::string> expected_displays(std::string_view word);
// The 1-based key from which every compared preview matched, when the word came out right.
std::optional<std::size_t> stable_key(const std::vector<std::string>& previews,
                                      const std::vector<std::string>& expected,
                                      std::string_view final_text,
                                      std::string_view word);
// Whether the committed text differs from the last thing shown.
bool commit_flip(const std::vector<std::string>& previews, std::string_view final_text);

Row build_row(WordRecord record, bool trace);
// Gives each traced row of a sentence its piece of the final line, or null when the counts differ.
void settle(std::string_view line, std::size_t words, std::span<Row> rows);

// The document as one line of compact JSON with sorted keys, without the line feed.
std::string to_json(const Document& document);

}  // namespace gareum::prompt_replay
