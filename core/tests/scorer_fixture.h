// Fixture tables for the language scorer shared by the scorer, detector and session tests.
#pragma once

#include <string>

namespace gareum::test {

// An English letter-bigram table of zeros: every text of letters scores 0, so a margin is the
// Korean value alone.
inline std::string zero_english() {
  std::string text = "# English fixture\n^";
  for (int i = 0; i < 27; ++i)
    text += " 0";
  text += "\n";
  for (char row = 'a'; row <= 'z'; ++row) {
    text += row;
    for (int i = 0; i < 27; ++i)
      text += " 0";
    text += "\n";
  }
  return text;
}

}  // namespace gareum::test
