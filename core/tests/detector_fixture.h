// Small fixture tables for the detector tests: a lexicon, a syllable model and a key model.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "context.h"
#include "detector.h"
#include "detector_lexicon.h"
#include "prefs.h"
#include "scorer.h"
#include "unicode.h"

namespace gareum::detector {

inline std::ostream& operator<<(std::ostream& out, const Decision& d) {
  return out << "{" << d.text << " | " << d.alternative << " | " << (d.korean ? "ko" : "en") << " | "
             << confidence_name(d.confidence) << " | " << d.reason << "}";
}

namespace fixture {

// Core English of the fixture lexicon.
inline const char* kCoreEnglish =
    "a about alc and apple app be did do fast get github go have hello home is json make "
    "name one report response so test the to use walk you zone HTTP\n";

inline std::shared_ptr<const Shared> lexicon() {
  static const std::shared_ptr<const Shared> shared = std::make_shared<const Shared>(
      Shared::build_from(kCoreEnglish, {"가나다", "오빠", "오빠가", "와빠", "있다", "사과"},
                         {"zoom", "walking", "keyboard", "rkskek", "gks", "dns", "tkdl"}));
  return shared;
}

// English letters all score 0, so a word's margin is the Korean value of its keys.
inline std::string zero_english() {
  std::string text = "^";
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

// Each listed Hangul word gets exactly the given margin (before the English check); every other
// syllable falls to the floor, so unlisted readings come out plainly English.
struct Syllables {
  std::vector<std::pair<std::string, double>> words{};
  std::map<std::string, double> unigrams{};  // syllable -> log10, for the one-syllable tests
};

inline std::shared_ptr<const scorer::LanguageModel> language(const Syllables& spec) {
  std::string text = "#floor -8\nU 똠 -7 0\nB 똠똠 -7\n";
  for (const auto& [syllable, value] : spec.unigrams)
    text += "U " + syllable + " " + std::to_string(value) + " -0.30103\n";
  // The margin rides on the word-end transition; every other transition of a listed word is 0.
  std::map<std::u16string, double> bigrams;
  auto set = [&](const std::u16string& pair, double value) {
    auto [at, added] = bigrams.emplace(pair, value);
    if (!added && at->second != value)
      throw std::invalid_argument("fixture words disagree on " + unicode::string(pair));
  };
  for (const auto& [word, margin] : spec.words) {
    std::u16string units = u"^" + unicode::to_utf16(word) + u"$";
    for (std::size_t i = 0; i + 1 < units.size(); ++i)
      set(units.substr(i, 2), i + 2 == units.size() ? margin : 0.0);
  }
  for (const auto& [pair, value] : bigrams)
    text += "B " + unicode::string(pair) + " " + std::to_string(value) + "\n";
  return std::make_shared<const scorer::LanguageModel>(scorer::LanguageModel::parse(text, zero_english()));
}

// Every key (and the word end) adds `per_key` to the key model's margin.
inline std::shared_ptr<const context::KeyboardModel> keys(double per_key,
                                                          double prefix_en = 1.0,
                                                          double prefix_ko = 0.75) {
  // With no counts, P = 0.5 / (total + 17) on each side, so the ratio per key is the ratio of totals.
  constexpr double kBase = 1e6;
  auto total = [](double scale) {
    return static_cast<unsigned long long>(std::llround(kBase * scale - 17.0));
  };
  unsigned long long english = total(per_key >= 0 ? std::pow(10.0, per_key) : 1.0);
  unsigned long long korean = total(per_key < 0 ? std::pow(10.0, -per_key) : 1.0);
  std::string text = "O\t3\nT\tprefix_en\t" + std::to_string(prefix_en) + "\nT\tprefix_ko\t" +
                     std::to_string(prefix_ko) + "\nC\t0\t1\t" + std::to_string(english) + "\t1\nC\t1\t1\t" +
                     std::to_string(korean) + "\t1\n";
  return std::make_shared<const context::KeyboardModel>(context::KeyboardModel::parse(text));
}

struct Options {
  Syllables syllables{};
  double per_key = 0.0;
  std::string home = "/Users/guest";
  std::shared_ptr<prefs::WordPreferences> preferences{};
};

inline Detector make(const Options& options = {}) {
  return Detector::with_models(options.home, options.preferences, lexicon(), language(options.syllables),
                               keys(options.per_key));
}

// One expected decision.
struct Expect {
  std::string text;
  std::string alternative;
  bool korean;
  Confidence confidence;
  std::string reason;
};

inline void expect_decision(const Decision& d, const Expect& e, const std::string& label) {
  EXPECT_EQ(d, Decision(e.text, e.alternative, e.korean, e.reason, e.confidence)) << label;
}

}  // namespace fixture
}  // namespace gareum::detector
