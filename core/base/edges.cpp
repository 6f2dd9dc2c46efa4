// The punctuation cut from both ends of a word.
#include "edges.h"

namespace gareum::edges {
namespace {

bool is_edge(char c) {
  return kPunctuation.find(c) != std::string_view::npos;
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_edge(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_edge(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace gareum::edges
