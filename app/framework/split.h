// Splitting a text at a separator, as the identity and the version texts are read.
#pragma once

#include <string_view>
#include <vector>

namespace gareum::app {

// The pieces of `text` between `separator`s, empty pieces dropped; with `most` > 0 at most that many,
// the last one keeping the rest of the text.
inline std::vector<std::string_view> splitPieces(std::string_view text,
                                                 char separator,
                                                 std::size_t most = 0) {
  std::vector<std::string_view> found;
  while (!text.empty()) {
    if (found.size() + 1 == most) {
      found.push_back(text);
      break;
    }
    std::size_t at = text.find(separator);
    std::string_view piece = text.substr(0, at);
    if (!piece.empty())
      found.push_back(piece);
    text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  }
  return found;
}

}  // namespace gareum::app
