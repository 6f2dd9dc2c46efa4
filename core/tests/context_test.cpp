// Context key model: reader checks, the Witten-Bell estimate and the margin.
#include "context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fault.h"

namespace gareum::context {
namespace {

// Parses a small table whose counts can be worked out by hand and checks the reader, the
// probabilities and the margin against it; the last test uses the built-in table. Side 0 is
// English and side 1 Korean. probability blends the counts of a context with the estimate from
// shorter ones, and margin adds up log10 of Korean over English for each key, so a positive sum
// speaks for Korean.
constexpr std::uint8_t kA = 1;

// English: root total 100 (2 types), "a" seen 60 times; after the word start "a" 8 of 10.
// Korean: root total 50 (3 types), "a" 10 times; "a" after "a" 5 of 6.
const char* kFixture =
    "# Gareum context model 1; interpolated Witten-Bell; order=4\r\n"
    "O\t4\n"
    "T\tprefix_en\t1.0\n"
    "T\tprefix_ko\t+0.75\textra field\n"
    "N\t0\t65\t60\n"
    "C\t0\t1\t100\t2\n"
    "N\t0\t6337\t8\n"
    "C\t0\t99\t10\t2\n"
    "N\t1\t65\t10\n"
    "C\t1\t1\t40\t3\n"
    "C\t1\t1\t+50\t3\n"  // the later record wins
    "N\t1\t4161\t5\n"    // 65 * 64 + 1: "a" after "a"
    "C\t1\t65\t6\t2\n"
    "\n";

// In the table, an N key is the context times 64 plus the code: 6337 is 99 * 64 + 1, "a" after the
// word start. Each call parses a new copy, which a test may change freely.
KeyboardModel fixture() {
  return KeyboardModel::parse(kFixture);
}

TEST(Context, ReaderFillsTheModel) {
  KeyboardModel model = fixture();
  EXPECT_EQ(model.order, 4u);
  EXPECT_DOUBLE_EQ(model.prefix_thresholds[0], 1.0);
  EXPECT_DOUBLE_EQ(model.prefix_thresholds[1], 0.75);
  EXPECT_EQ(model.models[0].counts.size(), 2u);
  EXPECT_EQ(model.models[1].contexts.find(kRoot)->total, 50u);
}

TEST(Context, ReaderFaults) {
  // The smallest table that parses, as the last line of the test confirms, so each fault comes
  // from what a case changes. Malformed records are reported as invalid; well-formed ones with
  // unusable values fail an assertion.
  const std::string base = "O\t4\nT\tprefix_en\t1\nT\tprefix_ko\t1\nC\t0\t1\t1\t1\nC\t1\t1\t1\t1\n";
  struct Case {
    std::string text;
    std::string message;  // the start of the fault's message
  } cases[] = {
      {base + "X\t1\n", "invalid embedded context model"},
      {base + "NN\t0\t65\t1\n", "invalid embedded context model"},
      {base + "T\tprefix_xx\t1\n", "invalid embedded context model"},
      {base + "N\t0\t65\n", "invalid embedded context model"},
      {base + "N\t2\t65\t1\n", "invalid embedded context model"},
      {base + "N\t0\tsix\t1\n", "invalid embedded context model"},
      {base + "O\t2\n", "assertion failed: "},
      {base + "O\t6\n", "assertion failed: "},
      {"O\t4\nT\tprefix_en\t1\nT\tprefix_ko\t1\nC\t0\t1\t1\t1\n", "assertion failed: "},
      {base + "T\tprefix_ko\t0\n", "assertion failed: "},
      {base + "T\tprefix_en\tinf\n", "assertion failed: "},
  };
  for (const auto& c : cases) {
    try {
      KeyboardModel::parse(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EngineFault& fault) {
      EXPECT_TRUE(std::string(fault.what()).starts_with(c.message)) << fault.what();
    }
  }
  EXPECT_NO_THROW(KeyboardModel::parse(base));
}

TEST(Context, ProbabilityInterpolatesFromTheRoot) {
  KeyboardModel model = fixture();
  const std::uint8_t start[] = {kWordStart};
  // At the root, 0.5 is added to the count and 17 to the total, on both sides alike: 100 + 17
  // here, 50 + 17 for Korean.
  double root = 60.5 / 117.0;
  EXPECT_DOUBLE_EQ(model.probability(0, {}, kA), root);
  EXPECT_DOUBLE_EQ(model.probability(0, {}, 5), 0.5 / 117.0) << "a code never seen after the root";
  // Count plus types times the shorter estimate, over total plus types: 10 + 2 = 12.
  EXPECT_DOUBLE_EQ(model.probability(0, start, kA), (8 + 2 * root) / 12.0);
  // A missing context leaves the estimate and the next longer one is tried.
  const std::uint8_t start_a[] = {kWordStart, kA};
  // Korean has no counts for the word start followed by "a", so the result rests on "a" alone,
  // with total 6 and 2 types.
  double korean_root = 10.5 / 67.0;
  EXPECT_DOUBLE_EQ(model.probability(1, start_a, kA), (5 + 2 * korean_root) / 8.0);
}

TEST(Context, MarginRefusesWhatItCannotScore) {
  KeyboardModel model = fixture();
  EXPECT_FALSE(model.margin("", true));
  EXPECT_FALSE(model.margin(std::string(65, 'a'), false));
  EXPECT_TRUE(model.margin(std::string(64, 'a'), false));
  for (const char* keys : {"aAb", "a1", "a$", "a b", "한"})
    EXPECT_FALSE(model.margin(keys, true)) << keys;
  // These capitals pass because Shift gives them a jamo of their own on the Korean layout; the A
  // in aAb has none.
  EXPECT_TRUE(model.margin("REQTWOP", true));
}

TEST(Context, MarginSumsOneTermPerCode) {
  KeyboardModel model = fixture();
  auto term = [&](std::vector<std::uint8_t> history, std::uint8_t code) {
    return std::log10(model.probability(1, history, code)) - std::log10(model.probability(0, history, code));
  };
  EXPECT_DOUBLE_EQ(*model.margin("a", false), term({kWordStart}, kA));
  // The flag adds one more term, for the word ending after the last key.
  EXPECT_DOUBLE_EQ(*model.margin("a", true), term({kWordStart}, kA) + term({kWordStart, kA}, kWordEnd));
  // From the fourth key on, the history holds the three keys before it.
  double expected = term({kWordStart}, kA) + term({kWordStart, kA}, kA) + term({kWordStart, kA, kA}, kA) +
                    term({kA, kA, kA}, kA) + term({kA, kA, kA}, kA);
  EXPECT_NEAR(*model.margin("aaaaa", false), expected, 1e-12);
}

// Holds only while margin has no constant that favours one language.
TEST(Context, SwappingSidesFlipsTheMargin) {
  KeyboardModel model = fixture();
  KeyboardModel swapped = fixture();
  std::swap(swapped.models[0], swapped.models[1]);
  for (const char* keys : {"a", "ab", "aaaa", "zRq"})
    EXPECT_NEAR(*model.margin(keys, true), -*swapped.margin(keys, true), 1e-12) << keys;
}

TEST(Context, EmbeddedModelSeparatesKeys) {
  const KeyboardModel& model = KeyboardModel::shared();
  EXPECT_EQ(&model, &KeyboardModel::shared());
  EXPECT_EQ(model.order, 4u);
  EXPECT_DOUBLE_EQ(model.prefix_thresholds[0], 1.0);
  EXPECT_DOUBLE_EQ(model.prefix_thresholds[1], 0.75);
  // On the log10 scale, 3 means the keys are a thousand times likelier as Korean.
  EXPECT_GT(*model.margin("gksrmf", true), 3.0);        // 한글
  EXPECT_GT(*model.margin("dkssudgktpdy", true), 3.0);  // 안녕하세요
  EXPECT_LT(*model.margin("window", true), -3.0);
  EXPECT_LT(*model.margin("settings", true), -3.0);
}

}  // namespace
}  // namespace gareum::context
