// The adaptors' own work: the about page's lines taken from the identity record.
#include "settings/settings_adaptors.h"

#include <gtest/gtest.h>

namespace gareum::app {
namespace {

// Fills an identity record and checks how aboutLines joins its fields into the texts of the about
// page. Names, version and licence are combined into single lines, and the repository's label
// loses its scheme while the issues address stays whole.
TEST(SettingsAdaptors, AboutLinesComeFromTheIdentity) {
  OlgaeIdentity identity;
  identity.koreanName = "가름";
  identity.englishName = "Gareum";
  identity.version = "1.2";
  identity.build = "7";
  identity.license = "MIT 라이선스";
  identity.copyright = "Copyright © 2025 Olgae";
  identity.repository = "https://github.com/gareum/gareum";
  identity.issues = "https://github.com/gareum/gareum/issues";
  identity.tagline = "한과 A를 잇는 입력기";
  AppServices::About about = aboutLines(identity);
  EXPECT_EQ(about.displayTitle, "가름 · Gareum");
  EXPECT_EQ(about.versionLine, "판 1.2 (빌드 7)");
  EXPECT_EQ(about.license, "MIT 라이선스 · Copyright © 2025 Olgae");
  EXPECT_EQ(about.repositoryLabel, "github.com/gareum/gareum");
  EXPECT_EQ(about.issues, "https://github.com/gareum/gareum/issues");
  EXPECT_EQ(about.releaseNotes, "");
  EXPECT_EQ(about.distributionLine, "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다");
  EXPECT_EQ(about.summary, identity.summaryLine());

  // With both names equal the title shows the name once, not "가름 · 가름".
  identity.englishName = "가름";
  EXPECT_EQ(aboutLines(identity).displayTitle, "가름");
}

}  // namespace
}  // namespace gareum::app
