// The candidate panel: deferred drawing, completion tokens, sizes and themes, placement against the
// screens' visible frames, the mouse-pointer fallbacks, fading and announcements.
#include <gtest/gtest.h>

#include "input/candidate_panel.h"
#include "platform/accessibility_fake.h"
#include "platform/defaults_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/panels_fake.h"
#include "platform/workspace_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

using platform::Screen;
using platform::ScreenRect;

// Wraps a fixed answer in the callable the show methods take. The panel calls it when it draws,
// not when a message is handed over, and an empty answer means that no caret was found.
CaretPlace at(std::optional<ScreenRect> caret) {
  return [caret] { return caret; };
}

// x, y, width and height, with y growing upwards: a panel below this caret has its left edge at
// 300 - 8 = 292 and its bottom at 500 - height - 4.
const ScreenRect kCaret{300, 500, 2, 18};

// The order of the members matters: the fakes are built before feedback_ and outlive it, and
// store_ must come before replaced_, whose initialiser hands it to Settings.
class CandidatePanelTest : public ::testing::Test {
 protected:
  CandidatePanelTest() : replaced_(Settings::replaceDefaults(store_)) {}
  ~CandidatePanelTest() override { Settings::replaceDefaults(replaced_); }

  // The frame of the last drawing, none when the panel is hidden.
  std::optional<ScreenRect> drawn() {
    // Messages are drawn from the main queue, so the queue has to be drained before the frame
    // means anything. A further call with nothing pending returns the same frame, which lets tests
    // ask twice.
    queue_.runUntilIdle();
    return platform::panels().frame(feedback_->panel());
  }
  // Returns the announcements in order from the start of the test; nothing is cleared between
  // steps, so a test compares its whole list once at the end.
  std::vector<std::string> spoken() const {
    std::vector<std::string> texts;
    for (const auto& announcement : accessibility_.announcements()) {
      EXPECT_EQ(announcement.priority, platform::announcement_priority::high);
      texts.push_back(announcement.text);
    }
    return texts;
  }

  platform::FakeMainQueue queue_;
  platform::FakePanels panels_;
  platform::FakeWorkspace workspace_;
  platform::FakeAccessibility accessibility_;
  std::shared_ptr<platform::FakeDefaults> store_ = std::make_shared<platform::FakeDefaults>();
  std::shared_ptr<platform::Defaults> replaced_;
  std::shared_ptr<CandidatePanel> feedback_ = CandidatePanel::make();
};

TEST_F(CandidatePanelTest, DrawsOnlyTheLastShowOfATurnAndAsksForTheCaretThen) {
  int asked = 0;
  auto counted = [&](ScreenRect caret) {
    return CaretPlace([&asked, caret] {
      ++asked;
      return std::optional<ScreenRect>(caret);
    });
  };
  feedback_->showCandidate("안녕", "영어 dkssud", counted(kCaret));
  // Follows the first show before the queue has run, so it replaces that message: one drawing, one
  // question for the caret, one history entry.
  feedback_->showCandidate("hello", "한글 ㅗ디ㅣㅐ", counted(kCaret));
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(drawn());
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(panels_.history().size(), 1u);
  EXPECT_EQ(panels_.history()[0].text, "hello · 한글 ㅗ디ㅣㅐ");

  feedback_->showCandidate("x", "y", at(kCaret));
  feedback_->hide();  // also drops the drawing not yet made
  EXPECT_FALSE(drawn());
  // The second entry is the hide itself. Had the dropped message "x" been drawn as well, there
  // would be three.
  EXPECT_EQ(panels_.history().size(), 2u);
}

// Tokens count up with each proposal, even one that is replaced before it is drawn or that finds
// no caret. Holding the newest token is therefore no proof that its text is on screen, which is
// what isShowing answers.
TEST_F(CandidatePanelTest, CompletionTokensCountOnlyWhileTheirProposalIsTheLastDrawn) {
  EXPECT_EQ(feedback_->showCompletion("입니다", "Tab", at(kCaret)), 1);
  EXPECT_EQ(feedback_->showCompletion("습니다", "Tab", at(kCaret)), 2);
  EXPECT_FALSE(feedback_->isShowing(2));  // not drawn yet
  ASSERT_TRUE(drawn());
  EXPECT_EQ(feedback_->title().text, "→ 습니다");
  EXPECT_FALSE(feedback_->isShowing(1));
  EXPECT_TRUE(feedback_->isShowing(2));
  // Token 0 was never handed out, so it can stand for no proposal.
  EXPECT_FALSE(feedback_->isShowing(0));

  feedback_->showNotice("알림", at(kCaret), true);
  drawn();
  EXPECT_FALSE(feedback_->isShowing(2));
  int third = feedback_->showCompletion("다", "", at(kCaret));
  drawn();
  EXPECT_TRUE(feedback_->isShowing(third));
  EXPECT_FALSE(feedback_->isShowing(2));
  feedback_->hide();
  // Holds right after hide(), without draining the queue: the token lapses at once, not at the
  // next drawing.
  EXPECT_FALSE(feedback_->isShowing(third));

  EXPECT_EQ(feedback_->showCompletion("다", "", at(std::nullopt)), third + 1);
  EXPECT_FALSE(drawn());
  EXPECT_FALSE(feedback_->isShowing(third + 1));
}

TEST_F(CandidatePanelTest, SizesFollowTheSizeSetting) {
  struct Case {
    const char* setting;
    double candidate, detail, notice, mode, entry;
  };
  // Small is 0.85 times medium (15 * 0.85 = 12.75) and large is 1.3 times it (15 * 1.3 = 19.5). A
  // name that is not known, here "huge", gets the medium sizes.
  const Case cases[] = {
      {"small", 12.75, 9.35, 10.2, 11.05, 14.45},
      {"medium", 15, 11, 12, 13, 17},
      {"large", 19.5, 14.3, 15.6, 16.9, 22.1},
      {"huge", 15, 11, 12, 13, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Settings::setCandidateSize(c.setting);
    feedback_->showCandidate("안녕", "이유", at(kCaret));
    drawn();
    EXPECT_DOUBLE_EQ(feedback_->title().font.size, c.candidate);
    EXPECT_EQ(feedback_->title().font.weight, ui::Weight::medium);
    EXPECT_DOUBLE_EQ(feedback_->detail().font.size, c.detail);
    EXPECT_FALSE(feedback_->detail().hidden);
    feedback_->showNotice("알림", at(kCaret), false);
    drawn();
    EXPECT_DOUBLE_EQ(feedback_->title().font.size, c.notice);
    // The same panel shows every message kind in turn, so a notice must hide the detail label that
    // the candidate before it had filled.
    EXPECT_TRUE(feedback_->detail().hidden);
    feedback_->showMode("가 한글", at(kCaret));
    drawn();
    EXPECT_DOUBLE_EQ(feedback_->title().font.size, c.mode);
    feedback_->showChoices({"漢", "韓"}, 0, "한", at(kCaret));
    drawn();
    EXPECT_DOUBLE_EQ(feedback_->title().font.size, c.entry);
    // Choices carry their font in one span per entry, so the size is checked on the unselected
    // second entry as well as on the title.
    ASSERT_EQ(feedback_->title().labelStyle().spans.size(), 2u);
    EXPECT_DOUBLE_EQ(feedback_->title().labelStyle().spans[1].font->size, c.entry);
  }
}

TEST_F(CandidatePanelTest, ThemeForcesTheAppearance) {
  const std::pair<const char*, ui::Appearance> cases[] = {
      {"dark", ui::Appearance::dark},
      {"light", ui::Appearance::light},
      {"system", ui::Appearance::system},
      {"sepia", ui::Appearance::system},
  };
  // The cases run on one panel, so "system" after "light" also shows that a forced appearance is
  // taken back. The unknown "sepia" behaves like "system".
  for (const auto& [setting, appearance] : cases) {
    Settings::setCandidateTheme(setting);
    feedback_->showMode("A 영문", at(kCaret));
    drawn();
    EXPECT_EQ(feedback_->panel().window().appearance, appearance) << setting;
  }
}

TEST_F(CandidatePanelTest, PlacedBelowTheCaretWithinTheVisibleFrame) {
  // The first rectangle is the whole screen, the second its visible frame. The right screen's
  // visible frame spans x 1500 to 2400 and starts at y -150, so negative coordinates are ordinary
  // here.
  const Screen left{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
  const Screen right{{1440, -200, 1000, 800}, {1500, -150, 900, 750}};
  workspace_.setScreens({left, right});
  workspace_.setMainScreen(0);
  feedback_->showCandidate("안녕하세요", "영어 dkssudgktpdy", at(kCaret));
  ASSERT_TRUE(drawn());
  // Measured once and reused below, which works because the later shows repeat the same two texts
  // at the same size setting.
  const double width = drawn()->width, height = drawn()->height;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  struct Case {
    const char* name;
    ScreenRect caret;
    double x, y;
  };
  // The panel starts 8 left of the caret and 4 below it, then is pushed into the visible frame: 3
  // - 8 = -5 becomes 0. If it would fall below the bottom edge it goes above the caret, at 10 + 18
  // + 4 = 32, or -140 + 18 + 4 = -118 on the second display. A caret that lies on no screen, or
  // has no width, is held to the main screen's sides; a y of 5000 is not pulled down.
  const Case cases[] = {
      {"below", kCaret, 292, 500 - height - 4},
      {"above near the bottom", {300, 10, 2, 18}, 292, 32},
      {"right edge", {1435, 500, 2, 18}, 1440 - width, 500 - height - 4},
      {"left edge", {3, 500, 2, 18}, 0, 500 - height - 4},
      {"second display", {2395, 300, 2, 18}, 2400 - width, 300 - height - 4},
      {"second display, left and low", {1445, -140, 2, 18}, 1500, -118},
      {"no display: the main one", {5000, 5000, 2, 18}, 1440 - width, 5000 - height - 4},
      {"no width: the main one", {1600, 100, 0, 18}, 1440 - width, 100 - height - 4},
  };
  for (const Case& c : cases) {
    feedback_->showCandidate("안녕하세요", "영어 dkssudgktpdy", at(c.caret));
    std::optional<ScreenRect> frame = drawn();
    ASSERT_TRUE(frame) << c.name;
    EXPECT_DOUBLE_EQ(frame->x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(frame->y, c.y) << c.name;
  }

  // With no screen at all nothing limits the position, so the plain offsets remain: -50 - 8 = -58,
  // and -60 - height - 4.
  workspace_.setMainScreen(std::nullopt);
  workspace_.setScreens({});
  feedback_->showCandidate("안녕하세요", "영어 dkssudgktpdy", at(ScreenRect{-50, -60, 2, 18}));
  EXPECT_EQ(drawn(), (ScreenRect{-58, -60 - height - 4, width, height}));
}

TEST_F(CandidatePanelTest, WithoutACaretNoticesGoToTheMouseAndOthersHide) {
  workspace_.setMouseLocation({700, 400});
  workspace_.setVoiceOver(true);
  feedback_->showNotice("일시정지", at(std::nullopt), false);
  std::optional<ScreenRect> frame = drawn();
  ASSERT_TRUE(frame);
  // The mouse position stands in for the caret with the same offsets: 700 - 8 = 692.
  EXPECT_DOUBLE_EQ(frame->x, 692);
  EXPECT_DOUBLE_EQ(frame->y, 400 - frame->height - 4);
  // A notice fades after 2 seconds, tested just before and exactly at the limit; the mode message
  // further down takes 1 second.
  queue_.advance(1.99);
  EXPECT_TRUE(drawn());
  queue_.advance(0.01);
  EXPECT_FALSE(drawn());

  feedback_->showMode("가 한글", at(std::nullopt));
  EXPECT_TRUE(drawn());
  queue_.advance(1.0);
  EXPECT_FALSE(drawn());

  // With true as the last argument a notice does not fall back to the mouse, so without a caret
  // nothing is drawn.
  feedback_->showNotice("고정", at(std::nullopt), true);
  EXPECT_FALSE(drawn());
  feedback_->showCandidate("안녕", "이유", at(kCaret));
  EXPECT_TRUE(drawn());
  // A candidate without a caret takes down the one already on screen, which would otherwise stay
  // at a stale place.
  feedback_->showCandidate("안녕", "이유", at(std::nullopt));
  EXPECT_FALSE(drawn());
  // Speech does not depend on drawing: the notice "고정" and the last candidate were never shown,
  // yet both are announced.
  EXPECT_EQ(spoken(), (std::vector<std::string>{"일시정지", "가 한글", "고정", "안녕, 이유", "안녕, 이유"}));
}

TEST_F(CandidatePanelTest, ANewMessageCancelsThePreviousFade) {
  feedback_->showNotice("잠깐", at(kCaret), false);
  drawn();
  queue_.advance(1.5);
  feedback_->showCandidate("안녕", "이유", at(kCaret));
  drawn();
  // The notice's fade was due at 2 seconds, half a second after the candidate replaced it. A fade
  // left pending would hide the candidate within this wait.
  queue_.advance(10);
  EXPECT_TRUE(drawn());
  EXPECT_EQ(feedback_->title().text, "안녕");
}

// A host that shows only the panel's text (a terminal) gets it at the caret, unmeasured, and fading
// as anywhere.
TEST_F(CandidatePanelTest, WhereOnlyTheTextIsShownThePanelIsNotMeasuredAndStillFades) {
  panels_.setDrawsFrames(false);
  feedback_->showNotice("잠깐만요", at(kCaret), false);
  std::optional<ScreenRect> frame = drawn();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 0);
  EXPECT_EQ(frame->height, 0);
  EXPECT_EQ(panels_.history().back().text, "잠깐만요");
  queue_.advance(10);
  EXPECT_FALSE(drawn());
}

TEST_F(CandidatePanelTest, StatusLinesAtTheMouseFadeAfterTheirSeconds) {
  workspace_.setMouseLocation({100, 800});
  workspace_.setVoiceOver(true);
  feedback_->showStatus("보안 입력 중", "비밀번호 칸", 3);
  std::optional<ScreenRect> frame = drawn();
  ASSERT_TRUE(frame);
  EXPECT_DOUBLE_EQ(frame->x, 92);
  EXPECT_EQ(panels_.history().back().text, "보안 입력 중 · 비밀번호 칸");
  // The time given to showStatus decides the fade: still there at 2.9 seconds, gone at 3.
  queue_.advance(2.9);
  EXPECT_TRUE(drawn());
  queue_.advance(0.1);
  EXPECT_FALSE(drawn());
  EXPECT_EQ(spoken(), std::vector<std::string>{"보안 입력 중. 비밀번호 칸"});
}

TEST_F(CandidatePanelTest, NumberedChoicesHighlightAndAnnounceTheSelection) {
  workspace_.setVoiceOver(true);
  feedback_->showChoices({"韓", "漢", "寒"}, 2, "한 · 1/1", at(kCaret));
  drawn();
  // Each entry is padded with a space on both sides, so two spaces part neighbours and the
  // highlight covers the padding too.
  const std::string text = " 1 韓  2 漢  3 寒 ";
  EXPECT_EQ(feedback_->title().text, text);
  EXPECT_EQ(feedback_->detail().text, "한 · 1/1");
  const auto& spans = feedback_->title().labelStyle().spans;
  ASSERT_EQ(spans.size(), 3u);
  // Span bounds are byte offsets, not characters: each entry here takes 7 bytes, 3 of them for the
  // ideograph, so the third runs from 14 to 21.
  EXPECT_EQ(text.substr(spans[2].begin, spans[2].end - spans[2].begin), " 3 寒 ");
  EXPECT_EQ(spans[2].background, ui::Colour::selection);
  EXPECT_EQ(spans[2].colour, ui::Colour::selectedText);
  EXPECT_FALSE(spans[0].background);

  // An index before the first or past the last entry is accepted and selects nothing.
  for (int outside : {-1, 3}) {
    feedback_->showChoices({"韓", "漢", "寒"}, outside, "한", at(kCaret));
    drawn();
    for (const ui::Span& span : feedback_->title().labelStyle().spans)
      EXPECT_FALSE(span.background);
  }
  feedback_->showCompletion("입니다", "Tab", at(kCaret));
  drawn();
  // One announcement from four shows: the entry's number counts from 1, choices without a
  // selection stay silent, and so does a completion.
  EXPECT_EQ(spoken(), std::vector<std::string>{"3번 寒"});
}

TEST_F(CandidatePanelTest, NothingIsSpokenWithoutVoiceOver) {
  feedback_->showStatus("A", "B", 1);
  feedback_->showNotice("C", at(kCaret), false);
  drawn();
  EXPECT_TRUE(spoken().empty());
}

TEST_F(CandidatePanelTest, ThePanelNeverTakesFocusOrClicks) {
  // No message has been shown yet, so these properties hold from the panel's creation.
  const ui::Window& window = feedback_->panel().window();
  EXPECT_TRUE(window.nonActivating);
  EXPECT_FALSE(window.canBecomeKey);
  EXPECT_TRUE(window.ignoresMouse);
  EXPECT_FALSE(window.hidesOnDeactivate);
  EXPECT_EQ(window.level, 101);
  EXPECT_EQ(feedback_->panel().label, "가름 후보");
  EXPECT_EQ(CandidatePanel::shared(), CandidatePanel::shared());
}

}  // namespace
}  // namespace gareum::app
