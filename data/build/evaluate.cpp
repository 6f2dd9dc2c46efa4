// Held-out evaluation: the share of Korean key words and English words that the language scorer
// and the context key model, each alone, put on the right side.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "context.h"
#include "scorer.h"

namespace {

struct Tally {
  std::size_t words = 0, scorer_side = 0, scorer_decided = 0, scorer_wrong = 0, keys_side = 0, keys_none = 0,
              both_side = 0;
};

std::vector<std::string> read(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      lines.push_back(line);
  return lines;
}

Tally tally(const std::vector<std::string>& words, bool korean, bool distinct) {
  gareum::scorer::LanguageScorer scorer;
  const auto& keys = gareum::context::KeyboardModel::shared();
  std::unordered_set<std::string> seen;
  Tally t;
  for (const std::string& word : words) {
    if (distinct && !seen.insert(word).second)
      continue;
    ++t.words;
    auto score = scorer.score(word, word, 2);
    bool scorer_right = korean ? score.margin > 0 : score.margin < 0;
    t.scorer_side += scorer_right;
    t.scorer_decided += korean ? score.korean : score.english;
    t.scorer_wrong += korean ? score.english : score.korean;
    auto margin = keys.margin(word, true);
    bool keys_right = margin && (korean ? *margin > 0 : *margin < 0);
    t.keys_none += !margin;
    t.keys_side += keys_right;
    t.both_side += scorer_right && keys_right;
  }
  return t;
}

double share(std::size_t part, std::size_t whole) {
  return whole ? 100.0 * part / whole : 0.0;
}

void print(const char* name, const Tally& t) {
  std::printf(
      "%-22s %8zu  scorer side %5.1f%%  decided right %5.1f%%  decided wrong %4.1f%%  "
      "key model side %5.1f%% (no margin %zu)  both %5.1f%%\n",
      name, t.words, share(t.scorer_side, t.words), share(t.scorer_decided, t.words),
      share(t.scorer_wrong, t.words), share(t.keys_side, t.words), t.keys_none, share(t.both_side, t.words));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: evaluate korean-keys.txt english-words.txt\n";
    return 2;
  }
  auto korean = read(argv[1]);
  auto english = read(argv[2]);
  std::printf("Right side: margin > 0 for Korean, < 0 for English; decided: beyond the 2.0 thresholds.\n");
  print("Korean words", tally(korean, true, false));
  print("Korean distinct words", tally(korean, true, true));
  print("English words", tally(english, false, false));
  print("English distinct words", tally(english, false, true));
  return 0;
}
