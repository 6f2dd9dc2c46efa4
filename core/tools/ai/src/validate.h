// Cleaning and checking a provider's answer before it is offered to the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gareum_ai::validate {

// A proposal may hold at most this many characters once cleaned.
constexpr std::size_t MAX_PROPOSAL_CHARS = 8192;

// Removes code fences, <text> tags, answer labels and enclosing quotes.
std::string strip_wrappers(std::string_view text);

struct Accepted {
  std::string proposal;
  std::vector<std::string> flags;
};
struct Refused {
  std::string code;  // "empty_proposal" or "invalid_proposal"
};
// `action` is the rewrite action's index; `source` is the selected text, trimmed. A proposal holding a
// control character other than a tab or a line break is refused.
std::variant<Accepted, Refused> finish(std::size_t action,
                                       std::string_view source,
                                       std::string_view proposal);

// The maximal runs of ASCII digits, sorted by their bytes.
std::vector<std::string> digits(std::string_view text);
// Korean negation markers as substrings plus English negation words as whole words.
std::size_t negations(std::string_view text);

enum class Language { korean, not_korean, undetermined };
Language hangul_dominant(std::string_view text);

enum class Verdict { english, korean, unclear };
Verdict parse_verdict(std::string_view answer);

}  // namespace gareum_ai::validate
