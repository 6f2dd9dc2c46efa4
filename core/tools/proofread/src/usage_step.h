// The usage step of the checker: the engine's usage findings turned into report diagnostics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "report.h"

namespace gareum_proofread {

struct Range;

// One match of a usage rule, with the texts of its rule.
struct UsageFinding {
  std::string matched;  // exactly as in the text
  std::vector<std::string> suggestions;
  std::string id;
  std::string label;
  std::string message;
  std::string basis;
  std::size_t start = 0;  // byte offsets of `matched`
  std::size_t end = 0;
};

// The findings of the shared usage rules over the whole text, in text order.
std::vector<UsageFinding> usage_findings(std::string_view text);

// Adds the usage findings of `text` to the report: findings in code spans or on protected words
// are dropped, the rest replace the word diagnostics they overlap, and the list is re-sorted
// by start and capped.
void add_usage(std::string_view text,
               const std::vector<Range>& code_spans,
               const std::unordered_set<std::string>& protected_words,
               ProofreadingReport& report);

// The same with the findings given.
void apply_usage(const std::vector<UsageFinding>& findings,
                 std::string_view text,
                 const std::vector<Range>& code_spans,
                 const std::unordered_set<std::string>& protected_words,
                 ProofreadingReport& report);

}  // namespace gareum_proofread
