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
  for (std::size_t count = 0; count < kTailChars && start > 0; ++count)
    previous(text, start);
  return text.substr(start);
}

bool continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t non_whitespace(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();)
    count += is_whitespace(gareum::unicode::next(text, pos)) ? 0 : 1;
  return count;
}

// The cuts of `text` whose prefix `suffix_of` ends with, byte for byte: every character boundary
// after the first byte and before the end. Comparing the last and the first byte first rules out
// most cuts cheaply.
template <class Visit>
void matching_cuts(std::string_view text, std::string_view suffix_of, bool longest_first, Visit&& visit) {
  if (suffix_of.empty() || text.size() < 2)
    return;
  char last = suffix_of.back();
  std::size_t longest = std::min(text.size() - 1, suffix_of.size());
  auto try_cut = [&](std::size_t cut) {
    if (text[cut - 1] != last || continuation(text[cut]))
      return false;
    std::size_t start = suffix_of.size() - cut;
    if (suffix_of[start] != text[0] || suffix_of.compare(start, cut, text.substr(0, cut)) != 0)
      return false;
    return visit(cut);
  };
  if (longest_first) {
    for (std::size_t cut = longest; cut >= 1; --cut) {
      if (try_cut(cut))
        return;
    }
  } else {
    for (std::size_t cut = 1; cut <= longest; ++cut) {
      if (try_cut(cut))
        return;
    }
  }
}

}  // namespace

Completions complete(const std::vector<Entry>& entries, std::string_view typed, std::uint64_t today) {
  Completions result;
  std::string_view tail = tail_of(typed);
  std::string folded_tail = fold(tail);

  for (const Entry& entry : entries) {
    std::string_view text = entry.text;
    std::size_t first = 0;
    char32_t first_char = gareum::unicode::next(text, first);
    bool starts_word = is_word(first_char) || is_extend(first_char);
    bool found = false;
    matching_cuts(text, tail, true, [&](std::size_t cut) {
      std::string_view prefix = text.substr(0, cut);
      std::size_t pos = tail.size() - cut;
      if (non_whitespace(prefix) < kMinMatchedChars)
        return false;
      // Never from the middle of a word, unless the phrase itself begins with punctuation.
      if (pos > 0 && starts_word) {
        std::size_t before = pos;
        if (is_word(previous(tail, before)))
          return false;
      }
      if (!is_boundary(text, cut) || !is_boundary(tail, pos))
        return false;
      result.completions.push_back(AssistCompletion{entry.id, entry.text, std::string(text.substr(cut)),
                                                    gareum::unicode::utf16_length(prefix),
                                                    score(entry, today), entry.last_copied_day});
      found = true;
      return true;
    });
    if (found)
      continue;
    std::string lowered;
    std::string_view folded = text;
    if (!lower_is_identity(text))
      folded = lowered = lower(text);
    matching_cuts(folded, folded_tail, false, [&](std::size_t cut) {
      if (non_whitespace(folded.substr(0, cut)) < kMinMatchedChars)
        return false;
      ++result.normalized_only;
      return true;
    });
  }

  std::sort(result.completions.begin(), result.completions.end(),
            [](const AssistCompletion& a, const AssistCompletion& b) {
              if (a.matched_utf16 != b.matched_utf16)
                return a.matched_utf16 > b.matched_utf16;
              if (a.score != b.score)
                return a.score > b.score;
              if (a.last_copied_day != b.last_copied_day)
                return a.last_copied_day > b.last_copied_day;
              return a.text < b.text;
            });
  if (result.completions.size() > kMaxCompletions)
    result.completions.resize(kMaxCompletions);
  return result;
}

}  // namespace gareum_assist
