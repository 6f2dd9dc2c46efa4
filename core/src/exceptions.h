// The user's exception lists: words kept as typed and words always converted to Hangul.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "edges.h"

namespace gareum::exceptions {

// Hashes std::string and std::string_view alike, so lookups need not allocate.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The text without edge punctuation at either end.
inline std::string_view trim_edges(std::string_view text) {
  return edges::trim(text);
}
// The text without Unicode white space at either end.
std::string_view trim_space(std::string_view text);
// Whether the text holds ASCII or Unicode white space anywhere.
bool has_space(std::string_view text);
// Whether the text holds a Hangul syllable or a compatibility jamo.
bool has_hangul(std::string_view text);

// One entry per LF-ended line, trimmed; empty lines and "#" comments skipped; order and repeats kept.
std::vector<std::string> parse_list(std::string_view text);

// The 2-set keys of an entry holding Hangul, else the entry itself.
std::string keys_of(std::string_view entry);

enum class Verdict { none, keep, convert };

struct Lists {
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  TextSet keep_keys;     // lower-cased key forms
  TextSet convert_keys;  // key forms, case kept: upper-case keys type other jamo
  std::uint32_t version = 0;
};

// Shared between the composition and the engine; a reader-writer lock guards the lists.
class Exceptions {
 public:
  // Replaces both lists with their normalised entries; the version moves even when nothing changed.
  void set(const std::vector<std::string>& keep, const std::vector<std::string>& convert);

  std::vector<std::string> keep() const;
  std::vector<std::string> convert() const;
  std::uint32_t version() const;

  // Convert wins over keep; edge punctuation around the typed word is ignored.
  Verdict lookup(std::string_view raw, std::string_view keys) const;
  // The length of the longest proper prefix (at least 2 bytes) of an ASCII text that is a keep word.
  std::optional<std::size_t> keep_head(std::string_view text) const;

 private:
  mutable std::shared_mutex mutex_;
  Lists lists_;
};

}  // namespace gareum::exceptions
