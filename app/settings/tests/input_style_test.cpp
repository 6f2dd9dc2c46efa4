// The input style derived from the switch settings, and the recommendations.
#include "settings/input_style.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace gareum::app {
namespace {

using test::PropertyValue;
class InputStyleTest : public test::SettingsTest {};

TEST_F(InputStyleTest, TheStyleIsManualOnlyForToggleWithoutAutoLock) {
  EXPECT_EQ(InputStyle::current(), InputStyle::automatic);
  struct Case {
    const char* switchKind;
    bool autoLock;
    InputStyle expected;
  };
  for (const Case& row :
       {Case{"toggle", false, InputStyle::manual}, Case{"toggle", true, InputStyle::automatic},
        Case{"single", false, InputStyle::automatic}}) {
    store_->externalSet("switchKind", row.switchKind);
    store_->externalSet("autoLock", row.autoLock);
    EXPECT_EQ(InputStyle::current(), row.expected) << row.switchKind << " " << row.autoLock;
  }
  ASSERT_EQ(InputStyle::allCases().size(), 2u);
  EXPECT_EQ(InputStyle::allCases()[0].title(), "자동 한/영 판별");
  EXPECT_EQ(InputStyle::allCases()[1].title(), "수동 한/영 전환");
}

TEST_F(InputStyleTest, RecommendationsPendUntilApplied) {
  EXPECT_TRUE(Recommendation::pending().empty());

  store_->externalSet("switchKind", "toggle");
  store_->externalSet("autoLock", false);
  EXPECT_TRUE(Recommendation::pending().empty()) << "the manual style keeps autoLock off on purpose";

  store_->externalSet("switchKind", "single");
  store_->externalSet("lockSource", false);
  store_->externalSet("builtInProfiles", false);
  store_->externalSet("keepAwakeStopOnKey", false);
  store_->externalSet("escVi", "all");
  std::vector<Recommendation> pending = Recommendation::pending();
  EXPECT_EQ(pending, (std::vector<Recommendation>{Recommendation::autoLock, Recommendation::lockSource,
                                                  Recommendation::escVi, Recommendation::builtInProfiles,
                                                  Recommendation::keepAwakeStopOnKey}));
  for (Recommendation recommendation : pending)
    recommendation.apply();
  EXPECT_TRUE(Recommendation::pending().empty());
  EXPECT_EQ(store_->object("autoLock"), PropertyValue(true));
  EXPECT_EQ(store_->object("escVi"), PropertyValue("off"));

  for (const char* escVi : {"apps", "All"}) {
    store_->externalSet("escVi", escVi);
    EXPECT_TRUE(Recommendation(Recommendation::escVi).isMet()) << escVi;
  }
  store_->externalSet("lockSource", "false");
  EXPECT_TRUE(Recommendation(Recommendation::lockSource).isMet()) << "a text reads the default";
}

TEST(Recommendation, RawValuesAndTexts) {
  EXPECT_EQ(Recommendation::fromRawValue("autoLock"), Recommendation::autoLock);
  EXPECT_EQ(Recommendation::fromRawValue("AutoLock"), std::nullopt);
  EXPECT_EQ(Recommendation(Recommendation::keepAwakeStopOnKey).rawValue(), "keepAwakeStopOnKey");
  const Recommendation escVi = Recommendation::escVi;
  EXPECT_EQ(escVi.title(), "Esc로 영문 전환");
  EXPECT_EQ(escVi.problem(),
            "‘모든 앱’이라 메신저·브라우저·AI 에이전트에서 Esc를 누를 때마다 영문 고정이 됩니다.");
  EXPECT_EQ(escVi.fix(), "끔");
  EXPECT_EQ(Recommendation(Recommendation::keepAwakeStopOnKey).title(), "화면 잠금 방지 — 키를 누르면 끄기");
  EXPECT_EQ(Recommendation(Recommendation::lockSource).fix(), "켬");
}

}  // namespace
}  // namespace gareum::app
