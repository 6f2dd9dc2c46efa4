// Completion: the longest phrase prefix that ends the typed text, at word and cluster cuts.
#include "complete.h"

#include <algorithm>

#include "commands.h"
#include "text.h"
#include "unicode.h"

namespace gareum_assist {
namespace {

constexpr std::size_t kTailChars = 256;
constexpr std::size_t kMaxCompletions = 3;
constexpr std::size_t kMinMatchedChars = 2;

// The last 256 scalar values of the text.
std::string_view tail_of(std::string_view text) {
  std::size_t start = text.size();
  for (std::size_t count = 0; count < kTailChars && start > 0; ++count) previous(text, start);
  return text.substr(start);
}

// Byte offsets after each character but the last: every cut that leaves a character on each side.
void cuts_of(std::string_view text, std::vector<std::size_t>& cuts) {
  cuts.clear();
  std::size_t pos = 0;
  gareum::unicode::next(text, pos);
  while (pos < text.size()) {
    cuts.push_back(pos);
    gareum::unicode::next(text, pos);
  }
}

std::size_t non_whitespace(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) count += is_whitespace(gareum::unicode::next(text, pos)) ? 0 : 1;
  return count;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool folded_match(std::string_view text, std::string_view folded_tail, std::vector<std::size_t>& cuts) {
  std::string folded = lower(text);
  cuts_of(folded, cuts);
  for (std::size_t cut : cuts) {
    std::string_view prefix(folded.data(), cut);
    if (non_whitespace(prefix) >= kMinMatchedChars && ends_with(folded_tail, prefix)) return true;
  }
  return false;
}

}  // namespace

Completions complete(const std::vector<Entry>& entries, std::string_view typed, std::uint64_t today) {
  Completions result;
  std::string_view tail = tail_of(typed);
  std::string folded_tail = fold(tail);
  std::vector<std::size_t> cuts;

  for (const Entry& entry : entries) {
    std::string_view text = entry.text;
    std::size_t first = 0;
    char32_t first_char = gareum::unicode::next(text, first);
    bool starts_word = is_word(first_char) || is_extend(first_char);
    cuts_of(text, cuts);
    bool found = false;
    for (auto cut = cuts.rbegin(); cut != cuts.rend() && !found; ++cut) {
      std::string_view prefix = text.substr(0, *cut);
      if (!ends_with(tail, prefix)) continue;
      std::size_t pos = tail.size() - prefix.size();
      if (non_whitespace(prefix) < kMinMatchedChars) continue;
      if (pos > 0) {
        std::size_t before = pos;
        if (is_word(previous(tail, before)) && starts_word) continue;
      }
      if (!is_boundary(text, *cut) || !is_boundary(tail, pos)) continue;
      result.completions.push_back(AssistCompletion{entry.id, entry.text, std::string(text.substr(*cut)),
                                                    gareum::unicode::utf16_length(prefix), score(entry, today),
                                                    entry.last_copied_day});
      found = true;
    }
    if (!found && folded_match(text, folded_tail, cuts)) ++result.normalized_only;
  }

  std::sort(result.completions.begin(), result.completions.end(),
            [](const AssistCompletion& a, const AssistCompletion& b) {
              if (a.matched_utf16 != b.matched_utf16) return a.matched_utf16 > b.matched_utf16;
              if (a.score != b.score) return a.score > b.score;
              if (a.last_copied_day != b.last_copied_day) return a.last_copied_day > b.last_copied_day;
              return a.text < b.text;
            });
  if (result.completions.size() > kMaxCompletions) result.completions.resize(kMaxCompletions);
  return result;
}

}  // namespace gareum_assist
