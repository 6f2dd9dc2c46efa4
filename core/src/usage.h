// Korean usage rules across 어절: the rules table, its matcher and the fixes it applies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::usage {

// `fix` may be applied automatically; `suggest` is only shown as a proposal.
enum class Mode { fix, suggest };

struct Output {
  std::string text;     // `_` already turned into a space; a `*` stands for the star part
  bool joined = false;  // written right after the previous 어절's output
};

enum class AltKind { exact, prefix, suffix };

struct Alt {
  std::u32string literal;  // empty only for the bare `*`
  AltKind kind = AltKind::exact;
  std::vector<Output> outputs;  // empty: the 어절 stays as it is
};

// One 어절 of a pattern.
struct Spec {
  std::vector<Alt> alts;
  bool sentence_end = false;
};

struct Rule {
  std::string id;
  std::string group;
  Mode mode = Mode::suggest;
  std::string label;
  std::vector<Spec> specs;
  std::string message;
  std::string basis;
  std::string wrong;
  std::string right;
  std::vector<std::string> keep;
  // First characters the first 어절 can start with; empty when any character may start it.
  std::vector<char32_t> first_chars;
};

// One whitespace-separated piece of a text; views borrow from the tokenized text.
struct Token {
  std::string_view core;  // without leading brackets and trailing punctuation
  std::string_view gap;   // whitespace before the piece, empty for the first
  std::size_t start = 0;  // byte offsets of `core`
  std::size_t end = 0;
  bool leading_bracket = false;
  bool trailing_punctuation = false;
  bool sentence_end = false;
};

struct Finding {
  std::string span;                      // from the first matched core word to the end of the last
  std::vector<std::string> suggestions;  // distinct, each differing from `span`
  std::size_t rule_index = 0;            // into the table that was checked
  std::size_t start = 0;                 // byte offsets of `span`
  std::size_t end = 0;

  // The rule in the embedded table.
  const Rule& rule() const;
};

struct RulesParse {
  std::vector<Rule> rules;
  std::optional<std::string> error;  // the first problem, "line N: ..."
};

RulesParse parse_rules(std::string_view text);

// The embedded table, parsed on first use; a bad table throws EngineFault.
const std::vector<Rule>& rules();
std::size_t count(Mode mode);

std::vector<Token> tokenize(std::string_view text);

// Findings of every rule, never overlapping, in text order.
std::vector<Finding> check(std::string_view text);
std::vector<Finding> check(std::string_view text, const std::vector<Rule>& table);
// The unambiguous fix ending exactly at the end of the text; `open` when the sentence goes on.
std::optional<Finding> fix_at_end(std::string_view text, bool open);
std::optional<Finding> fix_at_end(std::string_view text, bool open, const std::vector<Rule>& table);
// The text with every unambiguous fix applied.
std::string apply_fixes(std::string_view text);
std::string apply_fixes(std::string_view text, const std::vector<Rule>& table);

}  // namespace gareum::usage
