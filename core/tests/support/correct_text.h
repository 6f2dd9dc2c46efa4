// Correct text for the correction guards: held-out help pages and everyday sentences, one a line.
#pragma once

#include <string>
#include <vector>

#include "resources.h"

GAREUM_EMBEDDED(held_out_help_txt_gz)
GAREUM_EMBEDDED(everyday_sentences_txt)

namespace gareum::test {

// Every sentence of both fixtures, comment lines left out.
inline std::vector<std::string> correct_sentences() {
  std::vector<std::string> sentences;
  for (const std::string& text :
       {resources::gunzip(embedded_held_out_help_txt_gz()), std::string(embedded_everyday_sentences_txt())})
    for (auto line : resources::read_lines(text))
      if (!line.empty() && line.front() != '#')
        sentences.emplace_back(line);
  return sentences;
}

}  // namespace gareum::test
