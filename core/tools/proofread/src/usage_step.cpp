// The usage step of the checker: the engine's usage findings turned into report diagnostics.
#include "usage_step.h"

#include <algorithm>

#include "checker.h"
#include "text.h"
#include "unicode.h"

namespace gareum_proofread {
namespace {

// Merges usage-rule findings into a report that may already hold word diagnostics. Findings that
// touch code spans or protected words are dropped and the rest become diagnostics. These replace
// the word diagnostics they overlap, and the joined list is then sorted by position and cut to its
// limit. Ranges are compared as half-open UTF-8 byte offsets, so the findings, the code spans and
// the report must all refer to the same text.
constexpr std::string_view kUsagePrefix = "ko-usage-";

// NFC of the text without its leading and trailing punctuation.
std::string protection_key(std::string_view piece) {
  // The first pass finds the start, the second the end of the last character that is not
  // punctuation, so inner marks stay. "(a.b)," gives start 1 and end 4, hence "a.b". A piece of
  // punctuation alone gives an empty key.
  std::size_t start = 0;
  while (start < piece.size()) {
    std::size_t after = start;
    if (!punctuation(gareum::unicode::next(piece, after)))
      break;
    start = after;
  }
  std::size_t end = start;
  for (std::size_t pos = start; pos < piece.size();)
    if (!punctuation(gareum::unicode::next(piece, pos)))
      end = pos;
  return text::nfc(piece.substr(start, end - start));
}

// Tries the whole match first, so a protected phrase with spaces can hit, then each piece between
// whitespace. The set is searched with NFC keys, so an entry in another form or with outer
// punctuation never matches.
bool touches_protected(std::string_view matched, const std::unordered_set<std::string>& protected_words) {
  if (protected_words.count(protection_key(matched)) != 0)
    return true;
  std::size_t pos = 0;
  std::size_t piece_start = 0;
  while (true) {
    // at marks where the current character begins, while pos moves past it. For "a b" the pieces
    // are bytes 0 to 1 and 2 to 3; the end of the text closes the last one.
    std::size_t at = pos;
    bool last = pos >= matched.size();
    if (!last && !text::whitespace(gareum::unicode::next(matched, pos)))
      continue;
    if (at > piece_start &&
        protected_words.count(protection_key(matched.substr(piece_start, at - piece_start))))
      return true;
    if (last)
      return false;
    piece_start = pos;
  }
}

bool overlaps(std::uint64_t a_start, std::uint64_t a_end, std::uint64_t b_start, std::uint64_t b_end) {
  // Ranges that only meet do not overlap: 0 to 3 and 3 to 6 give false.
  return a_start < b_end && b_start < a_end;
}

}  // namespace

void add_usage(std::string_view text,
               const std::vector<Range>& code_spans,
               const std::unordered_set<std::string>& protected_words,
               ProofreadingReport& report) {
  apply_usage(usage_findings(text), text, code_spans, protected_words, report);
}

void apply_usage(const std::vector<UsageFinding>& findings,
                 std::string_view text,
                 const std::vector<Range>& code_spans,
                 const std::unordered_set<std::string>& protected_words,
                 ProofreadingReport& report) {
  std::vector<ProofreadingReport::Diagnostic> usage;
  for (const UsageFinding& finding : findings) {
    bool in_code = std::any_of(code_spans.begin(), code_spans.end(), [&](const Range& span) {
      return overlaps(finding.start, finding.end, span.start, span.end);
    });
    if (in_code)
      continue;
    if (!protected_words.empty() && touches_protected(finding.matched, protected_words))
      continue;
    ProofreadingReport::Diagnostic found;
    found.kind = "rule_suggestion";
    found.rule_id = std::string(kUsagePrefix) + finding.id;
    found.source = finding.basis;
    found.label = finding.label;
    found.message = finding.message;
    found.utf8 = {finding.start, finding.end};
    found.utf16 = {text::utf16_offset(text, finding.start), text::utf16_offset(text, finding.end)};
    found.original = finding.matched;
    found.normalized = text::nfc(finding.matched);
    std::size_t count = std::min(finding.suggestions.size(), kSuggestions);
    found.suggestions.assign(finding.suggestions.begin(), finding.suggestions.begin() + count);
    usage.push_back(std::move(found));
  }
  // With nothing to add, the existing list keeps its order and length.
  if (usage.empty())
    return;
  std::vector<ProofreadingReport::Diagnostic>& list = report.diagnostics;
  // This must happen before the new findings join the list, because each of them overlaps itself
  // and would be erased too.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const ProofreadingReport::Diagnostic& word) {
                              return std::any_of(usage.begin(), usage.end(), [&](const auto& found) {
                                return overlaps(word.utf8.start, word.utf8.end, found.utf8.start,
                                                found.utf8.end);
                              });
                            }),
             list.end());
  std::move(usage.begin(), usage.end(), std::back_inserter(list));
  // The stable sort keeps findings with the same start in the order they came.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.utf8.start < b.utf8.start; });
  // Cutting after the sort keeps the diagnostics nearest the start of the text. limited is only
  // ever set here, so a true value from before remains.
  if (list.size() > kWordDiagnostics) {
    list.resize(kWordDiagnostics);
    report.limited = true;
  }
}

}  // namespace gareum_proofread
