// Completing the text before the caret from the saved phrases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library.h"

namespace gareum_assist {

struct AssistCompletion {
  std::string id;
  std::string text;
  std::string remainder;
  std::size_t matched_utf16 = 0;
  // For ranking only; not part of the reply.
  std::uint32_t score = 0;
  std::uint64_t last_copied_day = 0;
};

struct Completions {
  std::vector<AssistCompletion> completions;  // best first, at most 3
  std::uint64_t normalized_only = 0;          // entries that would match ignoring case and composition
};

Completions complete(const std::vector<Entry>& entries, std::string_view typed, std::uint64_t today);

}  // namespace gareum_assist
