// Lexicon: the word lookup the checker needs of a word list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gareum_proofread {

class Lexicon {
 public:
  virtual ~Lexicon() = default;
  // Whether the word (UTF-8) is accepted.
  virtual bool contains(std::string_view word) = 0;
  // Candidate corrections in the speller's order of preference.
  virtual std::vector<std::string> suggest(std::string_view word) = 0;
  // The identifier of the word list, written into every report.
  virtual const std::string& dictionary() const = 0;
};

}  // namespace gareum_proofread
