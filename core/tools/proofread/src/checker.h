// Checker: turns one request into one report with the pinned lexicon and the built-in rules.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "error.h"
#include "lexicon.h"
#include "report.h"
#include "request.h"

namespace gareum_proofread {

// A half-open byte range of a text.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The backtick code spans of a text, delimiters included, in text order; an unclosed opener
// reaches to the end of the text.
std::vector<Range> backtick_ranges(std::string_view text);

// The spell-check engine build written into every report.
extern const std::string_view kEngine;

// Limits of one request.
constexpr std::size_t kWorkUnits = 512;
constexpr std::size_t kCheckedWords = 128;
constexpr std::size_t kWordDiagnostics = 32;
constexpr std::size_t kWordCharacters = 32;
constexpr std::size_t kSuggestions = 3;
constexpr std::size_t kSuggestionBytes = 256;

class Checker {
 public:
  using Clock = std::chrono::steady_clock;

  Checker(std::unique_ptr<Lexicon> lexicon, bool rules) : lexicon_(std::move(lexicon)), rules_(rules) {}

  // Validates and checks the request. Past `suggestion_deadline` unknown words are still
  // reported but no longer sent for suggestions; each such word gets a "suggestion_limit" skip.
  Result<ProofreadingReport> check(const ProofreadingRequest& request,
                                   std::optional<Clock::time_point> suggestion_deadline = std::nullopt);

 private:
  std::unique_ptr<Lexicon> lexicon_;
  bool rules_;
};

}  // namespace gareum_proofread
