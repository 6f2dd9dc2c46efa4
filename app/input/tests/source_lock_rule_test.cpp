// The input-source lock's decisions: verdicts, the source to select again, restore outcomes and the
// secure-input hold notices with their texts.
#include <gtest/gtest.h>

#include "input/mode_id.h"
#include "input/source_lock_rule.h"

namespace gareum::app {
namespace {

using Rule = SourceLockRule;
// Taking the identifiers from ModeID keeps the rule and the modes in step, with no second spelling
// to maintain.
const std::string kAuto = ModeID::id(InputMode::auto_);
const std::string kKorean = ModeID::id(InputMode::korean);
const std::string kEnglish = ModeID::id(InputMode::english);

// An own source is recognised first, so neither flag may change its verdict.
TEST(SourceLockRule, VerdictOfTheSelectedSource) {
  for (const std::string& own : {kAuto, kKorean, kEnglish}) {
    for (bool layout : {false, true})
      for (bool secure : {false, true})
        EXPECT_EQ(Rule::verdict(own, layout, secure), Rule::Verdict::ours) << own;
  }
  // The order of the checks shows here: a source that is not a layout is left alone even during
  // secure input, and secure input holds back the restore of a layout.
  EXPECT_EQ(Rule::verdict("com.apple.inputmethod.Roman", false, true), Rule::Verdict::other);
  EXPECT_EQ(Rule::verdict("com.apple.keylayout.ABC", true, true), Rule::Verdict::secure);
  EXPECT_EQ(Rule::verdict("com.apple.keylayout.ABC", true, false), Rule::Verdict::restore);
  // Starting with the base identifier is not enough to be an own source; the lower-case suffix
  // makes this a foreign layout.
  EXPECT_EQ(Rule::verdict(kAuto + ".korean", true, false), Rule::Verdict::restore);
}

// The result is an index into the list passed in, so it is valid only for that same list.
TEST(SourceLockRule, TargetPrefersAutomaticThenKoreanThenEnglish) {
  struct Case {
    std::vector<Rule::Source> sources;
    std::optional<std::size_t> expected;
  };
  // Preference goes by mode, not by place in the list, and a source needs both flags to be chosen.
  // In the fourth case automatic at 2 is not select-capable, so Korean at 1 wins over English at
  // 0. Of two equal entries the first is taken, and a list with no usable own source gives
  // nothing.
  const Case cases[] = {
      {{{kAuto, true, true}, {kKorean, true, true}, {kEnglish, true, true}}, 0},
      {{{kEnglish, true, true}, {kKorean, true, true}, {kAuto, true, true}}, 2},
      {{{kAuto, true, true}, {kKorean, false, true}, {kEnglish, true, true}}, 0},
      {{{kEnglish, true, true}, {kKorean, true, true}, {kAuto, true, false}}, 1},
      {{{kEnglish, true, true}, {kKorean, false, true}, {kAuto, false, true}}, 0},
      {{{kKorean, false, true}, {kEnglish, true, false}, {kAuto, true, true}}, 2},
      {{{kKorean, true, false}}, std::nullopt},
      {{}, std::nullopt},
      {{{kEnglish, true, true}, {kKorean, true, true}, {kKorean, true, true}}, 1},
      {{{"com.apple.keylayout.ABC", true, true}}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rule::target(c.sources), c.expected);
}

// A false first argument means lost, whatever the second one says. Only when both are true is
// there nothing to report.
TEST(SourceLockRule, OutcomeOfARestore) {
  EXPECT_EQ(Rule::outcome(false, true), Rule::Outcome::lost);
  EXPECT_EQ(Rule::outcome(false, false), Rule::Outcome::lost);
  EXPECT_EQ(Rule::outcome(true, false), Rule::Outcome::unanswered);
  EXPECT_EQ(Rule::outcome(true, true), std::nullopt);
  EXPECT_EQ(Rule::rawValue(Rule::Outcome::lost), "lost");
  EXPECT_EQ(Rule::rawValue(Rule::Outcome::unanswered), "unanswered");
  EXPECT_EQ(Rule::rawValue(Rule::HoldNotice::away), "away");
  EXPECT_EQ(Rule::rawValue(Rule::HoldNotice::stuck), "stuck");
}

TEST(SourceLockRule, HoldNoticeRules) {
  const std::string login(Rule::loginWindow);
  const std::string app = "com.example.Bank";
  const std::string front = "com.apple.Safari";
  struct Case {
    std::string holder;
    std::string front;
    int seconds;
    // This is compared with the application in front, not with the holder: the same front
    // application silences a second away notice, and a different one lets it through.
    std::optional<std::string> lastAway;
    bool saidStuck;
    std::optional<Rule::HoldNotice> expected;
  };
  // An unknown holder or front, a system authentication holder, and the login window in front all
  // give no notice, however long the hold. If the holder is itself in front, the stuck notice
  // comes at 20 seconds, unless it was already given. Otherwise the away notice comes at 2
  // seconds, or at 5 when the login window holds. The limits are inclusive, and in the last case
  // an earlier stuck notice does not stop an away notice.
  const Case cases[] = {
      {"?", front, 100, std::nullopt, false, std::nullopt},
      {"", front, 100, std::nullopt, false, std::nullopt},
      {"com.apple.SecurityAgent", front, 100, std::nullopt, false, std::nullopt},
      {"coreautha", front, 100, std::nullopt, false, std::nullopt},
      {app, "?", 100, std::nullopt, false, std::nullopt},
      {app, "", 100, std::nullopt, false, std::nullopt},
      {app, login, 100, std::nullopt, false, std::nullopt},
      {front, front, 19, std::nullopt, false, std::nullopt},
      {front, front, 20, std::nullopt, false, Rule::HoldNotice::stuck},
      {front, front, 20, std::nullopt, true, std::nullopt},
      {login, front, 4, std::nullopt, false, std::nullopt},
      {login, front, 5, std::nullopt, false, Rule::HoldNotice::away},
      {app, front, 1, std::nullopt, false, std::nullopt},
      {app, front, 2, std::nullopt, false, Rule::HoldNotice::away},
      {app, front, 2, front, false, std::nullopt},
      {app, front, 2, "com.apple.Notes", true, Rule::HoldNotice::away},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rule::holdNotice(c.holder, c.front, c.seconds, c.lastAway, c.saidStuck), c.expected)
        << c.holder << " in front of " << c.front << " for " << c.seconds;
  }
}

TEST(SourceLockRule, HoldTexts) {
  // The stuck text names no application, so the name passed in must not show up in it.
  EXPECT_EQ(Rule::holdText(Rule::HoldNotice::stuck, "com.example.Bank", "Bank"),
            (Rule::Text{"보안 입력 중 — 한글 입력이 꺼져 있습니다", "비밀번호 칸을 벗어나면 돌아옵니다"}));
  // The login window is told by its identifier and has its own wording; the name passed with it is
  // ignored.
  EXPECT_EQ(Rule::holdText(Rule::HoldNotice::away, Rule::loginWindow, "Bank"),
            (Rule::Text{"보안 입력 중(잠금 화면) — 한글 입력이 꺼졌습니다",
                        "잠금 해제 뒤에도 이어지고 있습니다 · 계속되면 화면을 잠갔다 다시 풀어 보세요"}));
  // For other holders the given name, not the identifier, appears in both lines.
  EXPECT_EQ(Rule::holdText(Rule::HoldNotice::away, "com.example.Bank", "은행"),
            (Rule::Text{"보안 입력 중(은행) — 한글 입력이 꺼졌습니다",
                        "은행의 비밀번호 칸을 벗어나면 돌아옵니다"}));
}

}  // namespace
}  // namespace gareum::app
