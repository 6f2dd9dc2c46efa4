// Language scorer: model readers, log values and the decision bands.
#include "scorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "fault.h"
#include "hangul.h"
#include "scorer_fixture.h"
#include "unicode.h"

namespace gareum::scorer {
namespace {

std::shared_ptr<const LanguageModel> model(const std::string& korean,
                                           const std::string& english = test::zero_english()) {
  return std::make_shared<const LanguageModel>(LanguageModel::parse(korean, english));
}

// "rk" composes 가: its Korean value is exactly `margin`.
std::shared_ptr<const LanguageModel> margin_model(double margin) {
  return model("U 가 -2 -0.5\nB ^가 " + std::to_string(margin) + "\nB 가$ 0\n");
}

TEST(Scorer, ReaderKeepsWellFormedRecords) {
  auto m = model(
      "# comment line\n"
      "#floor  -7.5 \n"
      "U ^ 0 -4.37\n"
      "U 가 -2.0 -0.5\n"
      "U 가 -2.5 -0.6\n"    // a later record wins
      "U 나 -3.0\n"         // three fields: ignored
      "U 다라 -3.0 -1.0\n"  // symbol of two units: ignored
      "B ^가 -1.51\n"
      "B 가$ -0.00\n"
      "B 가 -1.0\n"      // pair of one unit
      "B 가나다 -1.0\n"  // pair of three units
      "X 가나 -1.0\n"    // unknown record letter
      "U a\n");          // three units or fewer
  EXPECT_DOUBLE_EQ(m->floor, -7.5);
  EXPECT_EQ(m->unigrams.size(), 2u);
  EXPECT_DOUBLE_EQ(m->unigrams.at(u'가'), -2.5);
  EXPECT_DOUBLE_EQ(m->backoffs.at(u'가'), -0.6);
  EXPECT_DOUBLE_EQ(m->backoffs.at(u'^'), -4.37);
  EXPECT_EQ(m->bigrams.size(), 2u);
}

TEST(Scorer, ReaderFaults) {
  struct Case {
    std::string korean;
    std::string message;
  } cases[] = {
      {"U 가 -2 x\nB 가$ 0\n", "model value is a number"},
      {"#floor low\nU 가 -2 0\nB 가$ 0\n", "model value is a number"},
      {"U 가 -2 0\n", "Korean language model empty."},
      {"B 가$ 0\n", "Korean language model empty."},
  };
  for (const auto& c : cases) {
    try {
      LanguageModel::parse(c.korean, test::zero_english());
      ADD_FAILURE() << c.korean;
    } catch (const EngineFault& fault) {
      EXPECT_EQ(fault.what(), c.message);
    }
  }
  std::string bad_row = "^ x";
  for (int i = 0; i < 26; ++i)
    bad_row += " 0";
  EXPECT_THROW(LanguageModel::parse("U 가 -2 0\nB 가$ 0\n", bad_row + "\n"), EngineFault);
}

TEST(Scorer, EnglishReaderSkipsOddRows) {
  std::string capital_row = "A";  // a capital row symbol: ignored
  for (int i = 0; i < 27; ++i)
    capital_row += " 1";
  std::string english = test::zero_english() + capital_row + "\nb 1 2\n";  // too few fields: ignored
  english.replace(english.find("\nb 0"), 4, "\nb 3");
  auto m = model("U 가 -2 0\nB 가$ 0\n", english);
  EXPECT_DOUBLE_EQ(m->english[2][0], 3.0);
  EXPECT_DOUBLE_EQ(m->english[2][1], 0.0);
  EXPECT_DOUBLE_EQ(m->english[1][0], 0.0);
}

TEST(Scorer, TransitionCases) {
  auto m = model("#floor -9\nU 가 -2 -0.5\nU 다 -4 -0.25\nB 가다 -0.7\n");
  EXPECT_DOUBLE_EQ(m->transition(u'가', u'다'), -0.7);            // bigram
  EXPECT_DOUBLE_EQ(m->transition(u'다', u'가'), -0.25 - 2.0);     // back-off weight + unigram
  EXPECT_DOUBLE_EQ(m->transition(u'라', u'가'), -0.30103 - 2.0);  // no back-off weight
  EXPECT_DOUBLE_EQ(m->transition(u'가', u'$'), -0.5 - 1.0969);    // word end without unigram
  EXPECT_DOUBLE_EQ(m->transition(u'가', u'라'), -0.5 - 9.0);      // unknown syllable: floor
}

TEST(Scorer, KoreanAndEnglishValues) {
  auto m = model("#floor -9\nU 가 -2 -0.5\nB ^가 -1\nB 가$ -0.25\n");
  LanguageScorer scorer(m, {});
  auto [reading, value] = scorer.korean("rk");
  EXPECT_EQ(reading, "가");
  EXPECT_DOUBLE_EQ(value, -1.25);
  // A lone jamo adds floor - 1 and the next syllable backs off without a weight.
  auto [jamo, jamo_value] = scorer.korean("rrk");
  EXPECT_EQ(jamo, "ㄱ가");
  EXPECT_DOUBLE_EQ(jamo_value, -10.0 + (-0.30103 - 2.0) - 0.25);
  // Empty keys: start straight to end.
  EXPECT_DOUBLE_EQ(scorer.korean("").second, -0.30103 - 1.0969);

  std::string english = test::zero_english();
  english.replace(english.find("^ 0"), 3, "^ -1");          // start -> a
  english.replace(english.find("\na 0 0"), 6, "\na 0 -2");  // a -> b
  LanguageScorer letters(model("U 가 -2 0\nB 가$ 0\n", english), {});
  EXPECT_DOUBLE_EQ(letters.english("ab"), -3.0);
  EXPECT_DOUBLE_EQ(letters.english("AB"), -3.0);
  EXPECT_DOUBLE_EQ(letters.english("a1b"), -1.0 - 4.0);  // the digit resets to the start row
  EXPECT_DOUBLE_EQ(letters.syllable_log10(u'가'), -2.0);
  EXPECT_DOUBLE_EQ(letters.syllable_log10(u'나'), -8.268);  // default floor
}

// Syllables of every lead byte, jamo and letters: each unit of the reading counts once, in order.
TEST(Scorer, KoreanValueOfEveryKindOfReading) {
  auto m =
      model("#floor -9\nU 가 -2 -0.5\nU 힘 -3 -0.25\nU 퀴 -4 -0.75\nB ^가 -1\nB 가힘 -1.5\nB 힘$ -0.5\n");
  LanguageScorer scorer(m, {});
  for (std::string keys : {"rkgla", "znl", "rkznl", "glarkznlrk", "rkrgla", "glaRkdmf"}) {
    auto [reading, value] = scorer.korean(keys);
    std::u16string units = unicode::to_utf16(reading);
    double expected = 0.0;
    char16_t previous = LanguageModel::kStart;
    for (char16_t unit : units) {
      expected += hangul::is_syllable(unit) ? m->transition(previous, unit) : m->floor - 1.0;
      previous = unit;
    }
    expected += m->transition(previous, LanguageModel::kEnd);
    EXPECT_DOUBLE_EQ(value, expected) << keys;
    // Asked again, the same answer.
    EXPECT_EQ(scorer.korean(keys), std::make_pair(reading, value)) << keys;
  }
}

TEST(Scorer, DecisionBands) {
  struct Case {
    double margin;
    std::uint8_t lean;
    double bias;
    bool korean, english, leaned, biased;
  } cases[] = {
      {2.0, 2, 0.0, true, false, false, false},   {-2.0, 2, 0.0, false, true, false, false},
      {1.99, 2, 0.0, false, false, false, false}, {1.0, 1, 0.0, true, false, true, false},
      {0.5, 7, 0.0, true, false, true, false},  // any other lean leans Korean
      {-1.0, 0, 0.0, false, true, true, false},   {1.0, 0, 0.3, false, false, false, false},
      {1.0, 2, 1.0, true, false, false, true},    {5.0, 2, -1.0, true, false, false, false},
      {1.0, 1, -0.6, false, false, false, false},
  };
  for (const auto& c : cases) {
    LanguageScorer scorer(margin_model(c.margin), {});
    scorer.set_bias(c.bias);
    Score s = scorer.score("rk", "rk", c.lean);
    SCOPED_TRACE(testing::Message() << c.margin << " lean " << int(c.lean) << " bias " << c.bias);
    EXPECT_EQ(s.reading, "가");
    EXPECT_NEAR(s.margin, c.margin, 1e-9);
    EXPECT_EQ(s.korean, c.korean);
    EXPECT_EQ(s.english, c.english);
    EXPECT_EQ(s.leaned, c.leaned);
    EXPECT_EQ(s.biased, c.biased);
  }
}

TEST(Scorer, EnglishCheckAndCapitals) {
  auto m = model("#floor 10\nU 가 -2 0\nB ^가 0\nB 가$ 0\n");  // every non-syllable scores high as Korean
  LanguageScorer scorer(m, [](std::string_view text) { return text == "rk"; });
  Score checked = scorer.score("rk", "rk", 2);
  EXPECT_TRUE(checked.checked);
  EXPECT_NEAR(checked.margin, -1.5, 1e-9);

  Score caps = scorer.score("API", "API", 2);
  EXPECT_TRUE(caps.english);
  EXPECT_FALSE(caps.korean);
  EXPECT_GT(caps.margin, 2.0) << "the margin is reported as computed";
  EXPECT_FALSE(scorer.score("A", "A", 2).english) << "one capital is not an all-capitals word";
  EXPECT_FALSE(scorer.score("API", "api", 2).english) << "the rule needs the keys as typed";
}

TEST(Scorer, ThresholdsAndBias) {
  LanguageScorer scorer(margin_model(0), {});
  EXPECT_DOUBLE_EQ(scorer.korean_threshold(), 2.0);
  scorer.configure(0.1, 4.0);
  EXPECT_DOUBLE_EQ(scorer.korean_threshold(), 0.5);
  EXPECT_DOUBLE_EQ(scorer.english_threshold(), 4.0);
  scorer.configure(std::nan(""), 3.0);
  EXPECT_DOUBLE_EQ(scorer.korean_threshold(), 0.5);
  const std::pair<double, double> biases[] = {{2.5, 1.0},
                                              {-7.0, -1.0},
                                              {0.25, 0.25},
                                              {std::nan(""), 0.0},
                                              {std::numeric_limits<double>::infinity(), 0.0}};
  for (auto [given, stored] : biases) {
    scorer.set_bias(0.5);
    scorer.set_bias(given);
    EXPECT_DOUBLE_EQ(scorer.bias(), stored) << given;
  }
}

TEST(Scorer, Presets) {
  struct Case {
    const char* name;
    const char* applied;
    double threshold;
  } cases[] = {{" Conservative\t", "conservative", 3.0},
               {"AGGRESSIVE", "aggressive", 1.5},
               {"\u3000balanced\u3000", "balanced", 2.0},
               {"fast", "balanced", 2.0},
               {"", "balanced", 2.0}};
  for (const auto& c : cases) {
    Preset p = preset_thresholds(c.name);
    EXPECT_EQ(p.name, c.applied) << c.name;
    EXPECT_DOUBLE_EQ(p.korean, c.threshold);
    EXPECT_DOUBLE_EQ(p.english, c.threshold);
  }
}

TEST(Scorer, EmbeddedModelsDecideTypicalWords) {
  const auto& shared = LanguageModel::shared();
  EXPECT_EQ(shared.get(), LanguageModel::shared().get());
  EXPECT_GT(shared->unigrams.size(), 500u);
  EXPECT_GT(shared->bigrams.size(), 1000u);
  EXPECT_LT(shared->floor, -5.0);
  LanguageScorer scorer;
  EXPECT_TRUE(scorer.score("gksrmf", "gksrmf", 2).korean);              // 한글
  EXPECT_TRUE(scorer.score("dkssudgktpdy", "dkssudgktpdy", 2).korean);  // 안녕하세요
  EXPECT_TRUE(scorer.score("window", "window", 2).english);
  EXPECT_TRUE(scorer.score("settings", "settings", 2).english);
}

}  // namespace
}  // namespace gareum::scorer
