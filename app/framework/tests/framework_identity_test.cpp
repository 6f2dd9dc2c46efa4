// Tests of the identity record: what it reads from Info.plist and the texts derived from it.
#include "framework/identity.h"

#include <gtest/gtest.h>

#include "platform/bundle_fake.h"
#include "platform/process_info_fake.h"

namespace gareum::app {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

// Builds identities from fake bundles and checks the facts they read, the fallbacks for missing
// ones and the texts made from them. This helper passes the given bundle in the description;
// version, build and commit are then stored as fields of the identity. The summary, detail and
// distribution lines are worked out from those fields when asked for, so a changed field shows at
// once. The diagnostic fields also look up the system version and the localization at the time of
// the call, which is why the last test alters the fakes after construction.
OlgaeIdentity gareum(const platform::Bundle& bundle) {
  OlgaeIdentity::Description description;
  description.koreanName = "가름";
  description.englishName = "Gareum";
  description.bundle = &bundle;
  return OlgaeIdentity(description);
}

// One row of the table below: the bundle's contents, then the expected values in the order of
// these fields. An info of nullopt stands for a bundle without an Info.plist. The optional members
// keep a missing value apart from an empty one: an empty commit is still a commit, but it has no
// label.
struct InfoCase {
  const char* name;
  std::optional<PropertyDictionary> info;
  std::string bundleIdentifier, version, build;
  std::optional<std::string> commit, commitLabel, minimumSystem;
  std::string summaryLine, versionDetailLine;
};

TEST(Identity, ReadsTheBundleFactsWithTheirFallbacks) {
  platform::FakeProcessInfo process;
  // Fixed here because each expected summary line contains the system version.
  process.system_version_ = "14.5.0";
  // The commit labels fit one rule: take the first non-empty piece between hyphens, keep at most
  // seven characters, and add "-dirty" if the commit ends so. Thus "0123456789ab-dirty" gives
  // "0123456-dirty", "abc-def" gives "abc", and "-dirty" gives "dirty-dirty". A value of the wrong
  // type counts as absent, so the number under OlgaeSourceCommit lets SourceCommit take over, and
  // a numeric build becomes "?".
  const std::vector<InfoCase> cases = {
      {"no Info.plist", std::nullopt, "", "개발판", "?", std::nullopt, std::nullopt, std::nullopt,
       "Gareum 개발판 (?) · macOS 14.5.0 · x86_64", "판 개발판 (빌드 ?) · 올개 0.1.4"},
      {"every key, the framework's commit key first",
       PropertyDictionary{{"CFBundleIdentifier", "org.example.App"},
                          {"CFBundleShortVersionString", "1.2"},
                          {"CFBundleVersion", "7"},
                          {"OlgaeSourceCommit", "0123456789ab-dirty"},
                          {"SourceCommit", "fedcba987654"},
                          {"LSMinimumSystemVersion", "14.0"}},
       "org.example.App", "1.2", "7", "0123456789ab-dirty", "0123456-dirty", "macOS 14.0 이상",
       "Gareum 1.2 (7) · macOS 14.5.0 · x86_64 · 0123456-dirty",
       "판 1.2 (빌드 7) · 커밋 0123456-dirty · 올개 0.1.4"},
      {"values that are not texts count as missing",
       PropertyDictionary{{"CFBundleIdentifier", 5},
                          {"CFBundleShortVersionString", true},
                          {"CFBundleVersion", 7},
                          {"OlgaeSourceCommit", 12},
                          {"SourceCommit", "abc-def"},
                          {"LSMinimumSystemVersion", 14.0}},
       "", "개발판", "?", "abc-def", "abc", std::nullopt, "Gareum 개발판 (?) · macOS 14.5.0 · x86_64 · abc",
       "판 개발판 (빌드 ?) · 커밋 abc · 올개 0.1.4"},
      {"an empty commit has no label",
       PropertyDictionary{{"CFBundleIdentifier", ""}, {"CFBundleVersion", "3"}, {"SourceCommit", ""}}, "",
       "개발판", "3", "", std::nullopt, std::nullopt, "Gareum 개발판 (3) · macOS 14.5.0 · x86_64",
       "판 개발판 (빌드 3) · 올개 0.1.4"},
      {"a commit that is only the suffix",
       PropertyDictionary{{"CFBundleVersion", "3"}, {"SourceCommit", "-dirty"}}, "", "개발판", "3", "-dirty",
       "dirty-dirty", std::nullopt, "Gareum 개발판 (3) · macOS 14.5.0 · x86_64 · dirty-dirty",
       "판 개발판 (빌드 3) · 커밋 dirty-dirty · 올개 0.1.4"},
      {"a short commit is kept whole", PropertyDictionary{{"CFBundleVersion", "3"}, {"SourceCommit", "abc"}},
       "", "개발판", "3", "abc", "abc", std::nullopt, "Gareum 개발판 (3) · macOS 14.5.0 · x86_64 · abc",
       "판 개발판 (빌드 3) · 커밋 abc · 올개 0.1.4"},
  };
  for (const InfoCase& test : cases) {
    // Adds the row's name to a failure message, since the rows share the same checks.
    SCOPED_TRACE(test.name);
    // A new bundle for each row, so that no key is left over from the row before.
    platform::FakeBundle bundle;
    bundle.info_ = test.info;
    OlgaeIdentity identity = gareum(bundle);
    EXPECT_EQ(identity.bundleIdentifier, test.bundleIdentifier);
    EXPECT_EQ(identity.version, test.version);
    EXPECT_EQ(identity.build, test.build);
    EXPECT_EQ(identity.commit, test.commit);
    EXPECT_EQ(identity.commitLabel(), test.commitLabel);
    EXPECT_EQ(identity.minimumSystem, test.minimumSystem);
    EXPECT_EQ(identity.summaryLine(), test.summaryLine);
    EXPECT_EQ(identity.versionDetailLine(), test.versionDetailLine);
    std::map<std::string, std::string> fields = identity.diagnosticFields();
    // This check has to come before the subscript below, because operator[] on a map inserts a
    // missing key. An empty commit is listed here too, although the summary line leaves it out.
    EXPECT_EQ(fields.contains("commit"), test.commit.has_value());
    if (test.commit) {
      EXPECT_EQ(fields["commit"], *test.commit);
    }
  }
}

TEST(Identity, DerivedTextsFollowTheFields) {
  platform::FakeProcessInfo process;
  platform::FakeBundle bundle;
  // The bundle says 14.0 while the description further down says 15, so the minimum system shows
  // which source is preferred.
  bundle.info_ = PropertyDictionary{
      {"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "7"}, {"LSMinimumSystemVersion", "14.0"}};
  OlgaeIdentity::Description description;
  description.koreanName = "가름";
  description.englishName = "Gareum";
  description.bundle = &bundle;
  description.minimumSystem = "macOS 15 이상";
  description.tagline = "한글과 영어를 자동으로 가르는 입력기";
  OlgaeIdentity identity(description);

  EXPECT_EQ(identity.minimumSystem, "macOS 15 이상");  // the argument wins over the bundle
  // The description sets no license, so this is the default text.
  EXPECT_EQ(identity.license, "MIT 라이선스");
  EXPECT_EQ(identity.tagline, description.tagline);
  EXPECT_EQ(identity.displayTitle(), "가름 · Gareum");
  EXPECT_EQ(identity.shortName(), "가름");
  EXPECT_EQ(identity.versionLine(), "판 1.2 (빌드 7)");
  // Without an update feed the identity counts as a local build, and that selects the distribution
  // line checked next.
  EXPECT_FALSE(identity.hasPublicReleases());
  EXPECT_EQ(identity.distributionLine(), "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다");

  // Replaced fields show in every derived text at once.
  identity.koreanName = "";
  // Setting the feed is enough to switch hasPublicReleases() and the distribution line, without
  // building a new identity.
  identity.updateFeed = "https://example.org/releases/latest";
  identity.version = "2.0";
  // An empty Korean name makes the short name fall back to the English one.
  EXPECT_EQ(identity.shortName(), "Gareum");
  EXPECT_EQ(identity.displayTitle(), " · Gareum");
  EXPECT_TRUE(identity.hasPublicReleases());
  EXPECT_EQ(identity.distributionLine(), "GitHub 릴리스로 배포 · 업데이트 확인은 사용자가 켤 때만 자동");
  EXPECT_EQ(identity.summaryLine(), "Gareum 2.0 (7) · macOS 14.5.0 · x86_64");
  identity.koreanName = "Gareum";
  // When both names are equal, the title shows the name once, without the separator.
  EXPECT_EQ(identity.displayTitle(), "Gareum");
}

TEST(Identity, DiagnosticFieldsReadTheSystemAndTheMainBundleNow) {
  platform::FakeProcessInfo process;
  platform::FakeBundle bundle;
  bundle.info_ = PropertyDictionary{{"CFBundleIdentifier", "org.example.App"},
                                    {"CFBundleShortVersionString", "1.2"},
                                    {"CFBundleVersion", "7"},
                                    {"CFBundleDevelopmentRegion", "ko"}};
  // The first entry is the one reported, so "en" wins over the development region "ko" set above.
  bundle.preferred_localizations_ = {"en", "ko"};
  OlgaeIdentity identity = gareum(bundle);
  // Changed after the identity was built, yet the fields show it, so the version is read on each
  // call. It is padded to three parts: "6.1" becomes "6.1.0".
  process.system_version_ = "6.1";
  EXPECT_EQ(identity.diagnosticFields(), (std::map<std::string, std::string>{{"app", "Gareum"},
                                                                             {"arch", "x86_64"},
                                                                             {"build", "7"},
                                                                             {"bundle", "org.example.App"},
                                                                             {"localization", "en"},
                                                                             {"macOS", "6.1.0"},
                                                                             {"olgae", "0.1.4"},
                                                                             {"version", "1.2"}}));
  // With no preferred localization the development region "ko" is used, and once the Info.plist is
  // gone as well, the result is "en".
  bundle.preferred_localizations_.clear();
  process.system_version_ = "";
  EXPECT_EQ(identity.diagnosticFields()["localization"], "ko");
  // An empty version text still gives three parts, all zero.
  EXPECT_EQ(identity.diagnosticFields()["macOS"], "0.0.0");
  bundle.info_.reset();
  EXPECT_EQ(identity.diagnosticFields()["localization"], "en");

  // The version stands under the name of the system it runs on, as in the summary line.
  process.system_name_ = "Debian GNU/Linux";
  process.system_version_ = "12";
  std::map<std::string, std::string> fields = identity.diagnosticFields();
  EXPECT_EQ(fields["Debian GNU/Linux"], "12.0.0");
  // The system's name replaces the "macOS" key and is not added beside it.
  EXPECT_FALSE(fields.contains("macOS"));
  // Searching with the separators on both sides checks that the name and version form one complete
  // part of the line.
  EXPECT_NE(identity.summaryLine().find(" · Debian GNU/Linux 12.0.0 · "), std::string::npos);
}

}  // namespace
}  // namespace gareum::app
