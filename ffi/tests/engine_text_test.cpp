// The engine's text tools: hanja, counts, autocorrect listings, piecewise fixing, usage fixes, key labels.
#include <gtest/gtest.h>

#include "autocorrect.h"
#include "engine_driver.h"
#include "hangul.h"
#include "hanja.h"
#include "usage.h"

namespace gareum::engine {
namespace {

using test::EngineHome;
using test::spelling_word;

// A fresh home and engine for every test, so options changed in one do not reach the next. The
// engine is declared after the home because it opens from it, and it is therefore also destroyed
// first.
class EngineText : public ::testing::Test {
 protected:
  EngineHome home_;
  std::shared_ptr<Engine> engine_ = home_.open();
};

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

// A fix-mode usage rule whose own example is fixed at the end of the text.
const usage::Rule& usage_rule() {
  // The first rule that qualifies is taken from the table, so the tests name no particular rule.
  for (const usage::Rule& rule : usage::rules())
    if (rule.mode == usage::Mode::fix && usage::fix_at_end(rule.wrong, false))
      return rule;
  // Without such a rule the usage tests would have nothing to check, so they fail here with a
  // clear message.
  throw std::runtime_error("no usage rule fixes its own example");
}

TEST_F(EngineText, HanjaOfOneSyllableOnly) {
  std::vector<std::string> common = engine_->hanja("한", false);
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(common, hanja::hanja(U'한', false));
  std::vector<std::string> extended = engine_->hanja("한", true);
  ASSERT_GT(extended.size(), common.size());
  // The extended list begins with the common one in the same order, so asking for more only adds
  // at the end.
  EXPECT_TRUE(std::equal(common.begin(), common.end(), extended.begin()));

  // Two syllables, nothing, a Latin letter and a lone first byte of a UTF-8 sequence: each gives
  // an empty list.
  for (std::string_view other : {"한국", "", "a", "\xED"})
    EXPECT_EQ(engine_->hanja(other, true), std::vector<std::string>{}) << other;
}

TEST_F(EngineText, CountsArriveInTheirFields) {
  // The line break \r\n counts as one character. That makes 4 syllables + 1 space + 2 letters + 1
  // break + 1 letter = 9, or 7 without whitespace, in 3 words and 2 lines. In UTF-8 it is 4 × 3 +
  // 5 = 17 bytes.
  EXPECT_EQ(engine_->count_text("한글한글 ab\r\nc"), (TextCountInfo{9, 7, 3, 2, 17, 14, 4}));
  EXPECT_EQ(engine_->count_text(""), TextCountInfo{});
}

TEST_F(EngineText, WordFormsAndFlip) {
  EXPECT_EQ(engine_->word_hangul("dkssud"), "안녕");
  // Text already in the wanted form comes back unchanged, here and for "hello" below.
  EXPECT_EQ(engine_->word_hangul("안녕"), "안녕");
  EXPECT_EQ(engine_->word_keys("안녕"), "dkssud");
  EXPECT_EQ(engine_->word_keys("hello"), "hello");
  // Each word is turned its own way, so a mixed text swaps both.
  EXPECT_EQ(engine_->flip("dkssud 안녕"), "안녕 dkssud");
}

TEST_F(EngineText, AutocorrectSourceListsTheTableInForce) {
  std::string source = engine_->autocorrect_source();
  std::vector<std::string_view> lines = autocorrect::split(source, "\n");
  const std::vector<autocorrect::Entry>& entries = autocorrect::builtin()->entries();
  ASSERT_EQ(lines.size(), entries.size());
  // This heading marks a user's own entries, and a new engine has none.
  EXPECT_EQ(source.find("개인·구독"), std::string::npos);

  const autocorrect::Entry& first = entries.front();
  std::string expected = std::string("켜짐\t맞춤법·표준어\t") + first.wrong + " → " + first.right + "\t" +
                         std::string(autocorrect::display_name(first.kind));
  // The expected line spells out the name of the spelling group, so it holds only while the first
  // entry belongs to that group.
  ASSERT_EQ(first.group, autocorrect::Group::spelling);
  EXPECT_EQ(lines.front(), expected);

  AutocorrectCounts counts = engine_->autocorrect_counts();
  EXPECT_EQ(counts.user, 0u);
  // The first count is widened so that the whole sum is done in std::size_t. The five counts
  // together must account for every line.
  EXPECT_EQ(std::size_t{counts.spelling} + counts.loanword + counts.optional + counts.user + counts.english,
            lines.size());
}

TEST_F(EngineText, FixTextCutsLongTextsAtWhitespace) {
  const autocorrect::Entry& fix = spelling_word();
  // Too long to be corrected whole: only the cut after 128 units lets the fix through.
  std::string text = repeat("가", 130) + " " + fix.wrong + " " + repeat("나", 150);
  // The first cut falls at the space after the 130 syllables. The misspelt word then starts a
  // piece short enough to be corrected.
  std::string fixed = engine_->fix_text(text);
  EXPECT_NE(fixed.find(" " + fix.right + " "), std::string::npos);
  EXPECT_EQ(fixed.find(fix.wrong + " "), std::string::npos);
  // The same text given to autocorrect whole is past its limit and comes back unchanged.
  EXPECT_EQ(engine_->autocorrect(text), text);

  // No whitespace: one piece, past the correction limit, left as it is.
  std::string whole = repeat("가", 150) + fix.wrong + repeat("나", 150);
  EXPECT_EQ(engine_->fix_text(whole), whole);
  EXPECT_EQ(engine_->fix_text(""), "");
}

TEST_F(EngineText, FixTextAppliesUsageRulesOnlyWithTheSpellingGroup) {
  const usage::Rule& rule = usage_rule();
  EXPECT_EQ(engine_->fix_text(rule.wrong), usage::apply_fixes(rule.wrong));
  EXPECT_NE(engine_->fix_text(rule.wrong), rule.wrong);

  engine_->set_autocorrect_groups(false, true, true, true, true);
  // The other four groups stay on, so it is the spelling group alone that governs usage rules.
  EXPECT_EQ(engine_->fix_text(rule.wrong), rule.wrong);
}

TEST_F(EngineText, UsageFixCountsUtf16Units) {
  const usage::Rule& rule = usage_rule();
  std::optional<UsageFix> plain = engine_->usage_fix("a " + rule.wrong, false);
  std::optional<UsageFix> astral = engine_->usage_fix("😀 " + rule.wrong, false);
  ASSERT_TRUE(plain && astral);
  // "a " is 2 UTF-16 units and "😀 " is 3, as the emoji takes a surrogate pair. Counting code
  // points would give no shift, and counting UTF-8 bytes a shift of 3.
  EXPECT_EQ(astral->start, plain->start + 1);
  EXPECT_EQ(astral->end, plain->end + 1);
  EXPECT_EQ(plain->label, rule.label);
  EXPECT_FALSE(plain->replacement.empty());

  std::string fixed = "a " + rule.wrong;
  std::u16string units = unicode::to_utf16(fixed);
  // The range runs from start up to but not including end. Applying it by hand to the UTF-16 text
  // must give what apply_fixes gives.
  units.replace(plain->start, plain->end - plain->start, unicode::to_utf16(plain->replacement));
  EXPECT_EQ(unicode::string(units), "a " + usage::apply_fixes(rule.wrong));

  EXPECT_EQ(engine_->usage_fix("안녕하세요", true), std::nullopt);
}

TEST(EngineTextLabels, OneLabelPerPrintableKey) {
  for (KeyboardKind keyboard :
       {KeyboardKind::dubeolsik, KeyboardKind::sebeolsik390, KeyboardKind::sebeolsikFinal}) {
    std::vector<std::string> labels = keyboard_preview_labels(keyboard);
    // The printable ASCII characters run from space (32) to "~" (126), which makes 95.
    ASSERT_EQ(labels.size(), 95u);
    EXPECT_EQ(labels.front(), hangul::compose_layout(keyboard, " "));
    EXPECT_EQ(labels.back(), hangul::compose_layout(keyboard, "~"));
  }
  // A key's label sits at its character code minus that of the space: 114 − 32 = 82 for "r".
  EXPECT_EQ(keyboard_preview_labels(KeyboardKind::dubeolsik)['r' - ' '], "ㄱ");
}

}  // namespace
}  // namespace gareum::engine
