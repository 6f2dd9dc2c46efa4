// The section building blocks and the input and switch-key pages: conditional rows, advanced counts,
// searching, recommendations, bound controls, and their pictures.
#include "settings_window/settings_sections.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings_model_fixture.h"
#include "settings_window/correction_sheet.h"
#include "ui/render.h"

namespace gareum::app::test {
namespace {

using ::testing::ElementsAre;

class SettingsSections : public SettingsModelTest {
 protected:
  template <class Section, class... Arguments>
  SectionHost& host(Arguments&&... arguments) {
    host_ = std::make_unique<SectionHost>(model(), std::make_unique<Section>(model(), arguments...));
    return *host_;
  }
  ui::Node& root() { return host_->content(); }
  ui::Node* node(std::string_view identifier) { return ui::find(root(), identifier); }
  ui::Node* text(std::string_view shown, std::optional<ui::Kind> kind = std::nullopt) {
    return ui::findText(root(), shown, kind);
  }
  ui::Node& advanced() { return *text("고급", ui::Kind::disclosure); }

  std::unique_ptr<SectionHost> host_;
};

TEST_F(SettingsSections, NamesInfoAndWarningsShowOnlyWhatTheyAreGiven) {
  ViewState state;
  ViewContext context{state};
  auto plain = Name{"제목", std::nullopt, std::nullopt}.body(context);
  ASSERT_EQ(plain->children.size(), 1u);
  EXPECT_EQ(plain->children[0]->children.size(), 1u);
  auto withInfo = Name{"제목", std::nullopt, "도움말"}.body(context);
  ui::Node& info = *withInfo->children[0]->children[1];
  EXPECT_EQ(info.button().symbol, "info.circle");
  EXPECT_EQ(info.label, "설명");
  EXPECT_EQ(info.toolTip, "도움말");
  EXPECT_TRUE(info.children.empty());
  ui::click(info);
  auto again = Name{"제목", std::nullopt, "도움말"}.body(context);
  EXPECT_EQ(again->children[0]->children[1]->children[0]->kind, ui::Kind::popover);

  auto bare = Warning{"경고", std::nullopt, {}}.body();
  EXPECT_EQ(ui::findText(*bare, "경고")->labelStyle().wraps, true);
  int buttons = 0;
  ui::forEach(*bare, [&](const ui::Node& each) { buttons += each.kind == ui::Kind::button; });
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(count(true, false, true), 2);
}

TEST_F(SettingsSections, AdvancedGroupsOpenWhileSearchingAndReturnToTheUsersChoice) {
  host<InputSection>();
  EXPECT_FALSE(advanced().disclosure().expanded);
  EXPECT_EQ(advanced().disclosure().detail, "");
  host_->setSearching(true);
  EXPECT_TRUE(advanced().disclosure().expanded);
  ui::click(advanced());  // closing by hand during the search
  EXPECT_TRUE(advanced().disclosure().expanded);
  queue_.runUntilIdle();
  EXPECT_TRUE(advanced().disclosure().expanded);
  host_->setSearching(false);
  EXPECT_FALSE(advanced().disclosure().expanded);
  ui::click(advanced());
  queue_.runUntilIdle();
  host_->setSearching(true);
  host_->setSearching(false);
  EXPECT_TRUE(advanced().disclosure().expanded);
}

TEST_F(SettingsSections, RecommendationsShowOneRowEachAndApplyAllAtOnce) {
  host<SwitchKeysSection>(false);
  EXPECT_NE(text("입력 설정이 모두 권장값입니다"), nullptr);
  EXPECT_EQ(text("모두 권장값으로"), nullptr);

  Settings::setEscVi("all");
  host<SwitchKeysSection>(false);
  EXPECT_NE(node("recommendation-escVi"), nullptr);
  EXPECT_NE(text("권장값(끔)으로", ui::Kind::button), nullptr);
  EXPECT_EQ(text("모두 권장값으로"), nullptr);

  Settings::setLockSource(false);
  Settings::setBuiltInProfiles(false);
  host<SwitchKeysSection>(false);
  EXPECT_EQ(text("권장값(켬)으로", ui::Kind::button)->parent->identifier, "recommendation-lockSource");
  ASSERT_TRUE(ui::click(*text("모두 권장값으로")));
  queue_.runUntilIdle();
  EXPECT_THAT(Recommendation::pending(), ::testing::IsEmpty());
  EXPECT_NE(text("입력 설정이 모두 권장값입니다"), nullptr);
  EXPECT_EQ(model().status.get(), "권장값으로 바꿨습니다: 기본 앱 프로필");

  host<SwitchKeysSection>(true);
  EXPECT_EQ(text("권장 설정", ui::Kind::section), nullptr);
  EXPECT_EQ(root().children[0]->children[0]->text, "입력 방식");
}

TEST_F(SettingsSections, TheInputPageCountsChangedSettingsAndBindsItsControls) {
  host<InputSection>();
  ui::click(advanced());
  ASSERT_TRUE(ui::setChecked(*node("pauseKey"), false));
  queue_.runUntilIdle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
  ASSERT_TRUE(ui::selectTitle(*node("sensitivity"), "적극"));
  ASSERT_TRUE(ui::selectTitle(*node("optionKey"), "⌥ 무시"));
  ASSERT_TRUE(ui::selectTitle(*node("mode"), "한글 고정"));
  queue_.runUntilIdle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 3개");
  EXPECT_EQ(Settings::sensitivity(), "aggressive");
  EXPECT_EQ(Settings::optionKey(), KeyMap::OptionKey::ignore);
  EXPECT_THAT(take(), ::testing::Contains("input.setMode korean"));

  EXPECT_EQ(text("세벌식은 자동 판별 없이 한글로 조합합니다(자동 판별은 두벌식 전용). ‘수동 한/영 전환’을 "
                 "권합니다."),
            nullptr);
  ASSERT_TRUE(ui::selectTitle(*node("keyboard"), "세벌식 390"));
  queue_.runUntilIdle();
  EXPECT_EQ(Settings::keyboard(), KeyboardKind::sebeolsik390);
  ASSERT_TRUE(ui::click(*text("수동 한/영 전환으로")));
  EXPECT_THAT(take(), ElementsAre("input.setKeyboard 1", "shell.applyInputStyle 수동 한/영 전환"));
  Settings::setSwitchKind(SwitchKind::toggle);
  Settings::setAutoLock(false);
  model_.reset();
  host<InputSection>();
  EXPECT_NE(text("세벌식은 자동 판별 없이 한글로 조합합니다(자동 판별은 두벌식 전용). ‘수동 한/영 전환’을 "
                 "권합니다."),
            nullptr);
  EXPECT_EQ(text("수동 한/영 전환으로"), nullptr);
  EXPECT_EQ(node("key-12")->text, keyboardPreviewLabels(KeyboardKind::sebeolsik390)['q' - 32]);
}

TEST_F(SettingsSections, DetailsFollowTheCandidateWindowDirectInsertionAndAccessibility) {
  struct Case {
    std::string insertion;
    bool trusted;
    std::optional<std::string> detail;
  };
  const std::vector<Case> cases = {
      {"off", false, "단어가 끝날 때까지 밑줄로 보여 줍니다"},
      {"off", true, "단어가 끝날 때까지 밑줄로 보여 줍니다"},
      {"search", false, "손쉬운 사용 허용이 필요합니다 — 지금 허용 안 됨"},
      {"all", false, "Orca·VS Code 터미널은 손쉬운 사용 허용이 필요합니다 — 지금 허용 안 됨"},
      {"search", true, std::nullopt},
      {"all", true, std::nullopt},
  };
  for (const Case& c : cases) {
    Settings::setInlineComposition(c.insertion);
    fake.trusted = c.trusted;
    model_.reset();
    host<InputSection>();
    const ui::Node* name = node("inlineComposition")->parent->children[0].get();
    EXPECT_EQ(name->children.size(), c.detail ? 2u : 1u) << c.insertion << c.trusted;
    if (c.detail) {
      EXPECT_EQ(name->children[1]->text, *c.detail);
    }
    ui::Node* open = text("손쉬운 사용 설정 열기");
    EXPECT_EQ(open != nullptr, c.insertion != "off" && !c.trusted);
    if (open) {
      ui::click(advanced());
      ASSERT_TRUE(ui::click(*open));
      EXPECT_EQ(take().back(),
                "input.openSystemSettings com.apple.preference.security?Privacy_Accessibility");
    }
  }
  host<InputSection>();
  EXPECT_EQ(text("보류한 단어에 점선 밑줄만 남깁니다"), nullptr);
  ASSERT_TRUE(ui::selectTitle(*node("candidateWindow"), "안 보기"));
  queue_.runUntilIdle();
  EXPECT_NE(text("보류한 단어에 점선 밑줄만 남깁니다"), nullptr);
}

TEST_F(SettingsSections, SwitchKeyWarningsAndThePermissionRowAppearOnlyWhenTheyApply) {
  fake.check = {true, true, {}};
  host<SwitchKeysSection>(false);
  EXPECT_NE(text("키보드 설정 열기"), nullptr);
  EXPECT_NE(node("caps-permission"), nullptr);
  EXPECT_NE(text("권한 요청"), nullptr);
  int warnings = 0;
  ui::forEach(root(), [&](const ui::Node& each) { warnings += each.text == "키보드 설정 열기"; });
  EXPECT_EQ(warnings, 2);

  take();
  ASSERT_TRUE(ui::click(*text("권한 요청")));
  EXPECT_THAT(take(), ElementsAre("input.requestCapsAccess", "shell.updateCapsMonitor"));
  fake.access = InputSide::CapsAccess::denied;
  model().refresh();
  queue_.runUntilIdle();
  EXPECT_EQ(text("권한 요청"), nullptr);
  EXPECT_NE(text("설정 열기", ui::Kind::button), nullptr);

  ASSERT_TRUE(ui::setChecked(*node("shiftSpace"), false));
  ASSERT_TRUE(ui::setChecked(*node("capsLock"), false));
  queue_.runUntilIdle();
  EXPECT_EQ(text("키보드 설정 열기"), nullptr);
  EXPECT_EQ(node("caps-permission"), nullptr);
}

TEST_F(SettingsSections, SwitchKeyAdvancedCountsItsFourConditionsAndTapsEditTheirCode) {
  host<SwitchKeysSection>(false);
  EXPECT_EQ(advanced().disclosure().detail, "");
  ui::click(advanced());
  ASSERT_TRUE(ui::setChecked(*node("tap-63"), true));
  queue_.runUntilIdle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
  ASSERT_TRUE(ui::setChecked(*node("tap-56"), true));
  EXPECT_THAT(Settings::extraTaps(), ElementsAre(56, 63));
  queue_.runUntilIdle();
  ASSERT_TRUE(ui::setChecked(*node("tap-56"), false));
  EXPECT_THAT(Settings::extraTaps(), ElementsAre(63));
  ASSERT_TRUE(ui::click(*text("지우기")));  // an explicitly cleared switch key counts
  queue_.runUntilIdle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 2개");
  EXPECT_NE(text("단어마다 한글·영어를 자동으로 고릅니다. 전환 키는 지금 쓰는 단어 하나만 바꿉니다."),
            nullptr);

  Settings::setSwitchKind(SwitchKind::toggle);
  Settings::setAutoLock(false);
  model_.reset();
  host<SwitchKeysSection>(false);
  EXPECT_EQ(node("autoLock"), nullptr);
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 2개");
  EXPECT_THAT(text("수동 한/영 전환", ui::Kind::segmented), ::testing::IsNull());
  EXPECT_EQ(node("style")->choice().selected, 1);
}

// Each page drawn as a window: every glyph has a font. GAREUM_RENDER_DIR keeps the pictures to look at.
TEST_F(SettingsSections, ThePagesDrawEveryGlyph) {
  Settings::setKeyboard(KeyboardKind::sebeolsikFinal);
  Settings::setEscVi("all");
  fake.check = {true, true, {}};
  model().aiAPIKey = platform::Secret("sk-never-drawn");
  std::vector<std::pair<std::string, std::unique_ptr<ui::Node>>> pages;
  for (int page = 0; page < 3; ++page) {
    std::unique_ptr<SettingsSection> section;
    if (page == 0)
      section = std::make_unique<SwitchKeysSection>(model(), false);
    else if (page == 1)
      section = std::make_unique<InputSection>(model());
    else
      section = std::make_unique<SwitchKeysSection>(model(), true);
    SectionHost pageHost(model(), std::move(section));
    pageHost.setSearching(true);
    auto window = ui::window("가름 설정", {637, 1400});
    window->add(pageHost.takeContent());
    pages.emplace_back("page-" + std::to_string(page), std::move(window));
  }
  fake.fakeEngine.table = "맞춤법·표준어\t켜짐\t않되\t → 안 되\tWord";
  CorrectionSourceView sheet(CorrectionSource::spelling, fake, fake, {});
  sheet.shown();
  auto sheetWindow = ui::window("교정", {740, 540});
  sheetWindow->add(sheet.body());
  pages.emplace_back("correction", std::move(sheetWindow));

  const char* keep = std::getenv("GAREUM_RENDER_DIR");
  for (auto& [name, window] : pages) {
    ui::Rendering picture =
        keep ? ui::renderToFile(*window, std::string(keep) + "/" + name + ".png") : ui::render(*window);
    ASSERT_TRUE(picture.ok) << name << picture.error;
    EXPECT_EQ(picture.unknownGlyphs, 0) << name;
  }
}

}  // namespace
}  // namespace gareum::app::test
