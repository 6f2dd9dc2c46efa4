// Held-out evaluation: the share of Korean key words and English words that the language scorer, the
// context key model and the whole-word decision each put on the right side, with 95 % bounds.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "context.h"
#include "detector.h"
#include "quality.h"
#include "scorer.h"

namespace {

using gareum::detector::Detector;

// Counts of words, not percentages. scorer_wrong is not words minus scorer_side: it counts only
// the words the scorer claimed for the other language, so a word it left undecided may be in
// neither.
struct Tally {
  std::size_t words = 0, scorer_side = 0, scorer_wrong = 0, keys_side = 0, both_side = 0, decision_side = 0;
};

// Empty lines are dropped so that they do not count as words. A file that cannot be opened gives
// an empty list, whose shares print as "n/a".
std::vector<std::string> read(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      lines.push_back(line);
  return lines;
}

// The scorer as the detector uses it: with the core English check.
Tally tally(const Detector& detector, const std::vector<std::string>& words, bool korean, bool distinct) {
  const auto& keys = detector.key_model();
  std::unordered_set<std::string> seen;
  Tally t;
  for (const std::string& word : words) {
    // insert reports false for a word already seen. Without distinct, nothing is stored and each
    // repetition counts, so frequent words weigh more.
    if (distinct && !seen.insert(word).second)
      continue;
    ++t.words;
    auto score = detector.scorer().score(word, word, 2);
    // The comparison is strict on both sides, so a margin of exactly 0 counts as right for neither
    // language.
    bool scorer_right = korean ? score.margin > 0 : score.margin < 0;
    t.scorer_side += scorer_right;
    t.scorer_wrong += korean ? score.english : score.korean;
    // The key model may return no margin; such a word stays in the total and counts as not right.
    auto margin = keys.margin(word, true);
    bool keys_right = margin && (korean ? *margin > 0 : *margin < 0);
    t.keys_side += keys_right;
    t.both_side += scorer_right && keys_right;
    t.decision_side += detector.decide_with(word, word, "", gareum::detector::Hint::none).korean == korean;
  }
  return t;
}

// The share right, with its one-sided 95 % lower and upper bounds.
std::string share(std::size_t right, std::size_t whole) {
  if (!whole)
    return "n/a";
  // The lower bound is the complement of the upper bound on the misses: with 90 right of 100, low
  // comes from 10 misses in 100, and high from treating the 90 as the counted events.
  double low = 100.0 * (1.0 - gareum::quality::upper_error_bound(whole - right, whole));
  double high = 100.0 * gareum::quality::upper_error_bound(right, whole);
  char text[64];
  std::snprintf(text, sizeof text, "%5.1f%% [%5.1f, %5.1f]", 100.0 * right / whole, low, high);
  return text;
}

// Each share is taken over the same word total, so the columns of a row can be compared directly;
// "wrongly decided" is a plain percentage without bounds.
void print(const char* name, const Tally& t) {
  std::printf("%-24s %7zu  scorer %s  wrongly decided %4.1f%%  key model %s  both %s  decision %s\n", name,
              t.words, share(t.scorer_side, t.words).c_str(), 100.0 * t.scorer_wrong / t.words,
              share(t.keys_side, t.words).c_str(), share(t.both_side, t.words).c_str(),
              share(t.decision_side, t.words).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: evaluate korean-keys.txt english-words.txt korean-outside-keys.txt\n";
    return 2;
  }
  const Detector detector = Detector::new_("/nonexistent");
  auto korean = read(argv[1]);
  auto english = read(argv[2]);
  auto outside = read(argv[3]);
  std::printf(
      "Right side: margin > 0 for Korean, < 0 for English (the scorer with the core English check, the "
      "key model, both); decision: the whole-word decision without context. [one-sided 95 %% bounds]\n");
  // Each list is tallied twice, first with every occurrence and then with each word once. The
  // korean flag must match the language of the list, since it sets which side counts as right.
  print("Korean held-out", tally(detector, korean, true, false));
  print("Korean held-out distinct", tally(detector, korean, true, true));
  print("English held-out", tally(detector, english, false, false));
  print("English held-out distinct", tally(detector, english, false, true));
  print("Korean outside", tally(detector, outside, true, false));
  print("Korean outside distinct", tally(detector, outside, true, true));
  return 0;
}
