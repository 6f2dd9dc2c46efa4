// Tests of the standard flags: every flag's output and exit status, and the JSON text.
#include "framework/cli.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/menu.h"
#include "platform/bundle_fake.h"
#include "platform/process_info_fake.h"

namespace gareum::app {
namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;

// Runs the command-line handler against a fake process and a fake bundle, and compares the exit
// status and the written texts with exact expectations. The constructor fills the bundle before it
// builds the identity, so the identity carries known facts into each test. From there run() passes
// the arguments and the optional menu and report providers to OlgaeCLI::handle, with a writer that
// collects what would be printed. A status of nullopt with nothing written means that no flag
// applied. The last test needs no fixture, since it calls the JSON writer directly.
class CLI : public ::testing::Test {
 protected:
  CLI() {
    // These facts must be set before identity_ is assigned below, because the identity copies
    // version and build into its own fields when it is constructed. The description names no
    // bundle, and the expected outputs show that the facts come from this fake.
    bundle_.info_ = PropertyDictionary{{"CFBundleIdentifier", "org.example.App"},
                                       {"CFBundleShortVersionString", "1.2"},
                                       {"CFBundleVersion", "7"}};
    OlgaeIdentity::Description description;
    description.koreanName = "가름";
    description.englishName = "Gareum";
    identity_ = OlgaeIdentity(description);
  }

  // The status, and every text written.
  std::pair<std::optional<std::int32_t>, std::vector<std::string>> run(
      const std::vector<std::string>& arguments,
      const OlgaeCLI::MenuProvider& menu = {},
      const OlgaeCLI::ReportProvider& diagnose = {}) {
    std::vector<std::string> written;
    // The writer holds a reference to the local vector, which is enough because the vector is
    // returned only after handle has finished.
    auto status = OlgaeCLI::handle(arguments, identity_, menu, diagnose,
                                   [&written](const std::string& text) { written.push_back(text); });
    return {status, written};
  }

  // Both fakes are declared before identity_, so they exist before it is constructed and are
  // destroyed after it.
  platform::FakeProcessInfo process_;
  platform::FakeBundle bundle_;
  OlgaeIdentity identity_;
};

// The opening lines shared by the diagnostic outputs. Keys are printed in sorted order, so a
// report's own "keys" or an "error" follows "bundle" directly and comes before "localization".
// There is no "commit" line because the fixture's bundle has no commit key.
const char* const kIdentityFields =
    "  \"app\": \"Gareum\",\n"
    "  \"arch\": \"x86_64\",\n"
    "  \"build\": \"7\",\n"
    "  \"bundle\": \"org.example.App\",\n";

TEST_F(CLI, VersionWinsWhereverItStands) {
  // Counts calls of the report provider. It must stay 0, since --version is answered without
  // building a report even when --diagnose stands before it.
  int reports = 0;
  auto [status, written] =
      run({"/Applications/Gareum.app/Contents/MacOS/Gareum", "--diagnose", "--version"}, {}, [&reports] {
        ++reports;
        return PropertyDictionary{{"status", "ok"}};
      });
  EXPECT_EQ(status, 0);
  // Comparing the whole vector also checks that exactly one text is written and that it has no
  // line break at its end.
  EXPECT_EQ(written, std::vector<std::string>{"Gareum 1.2 (7) · macOS 14.5.0 · x86_64"});
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(OlgaeCLI::standardFlags(), (std::vector<std::string>{"--version", "--dump-menu", "--diagnose"}));
}

TEST_F(CLI, NothingAppliesWithoutTheFlagOrItsProvider) {
  auto provider = [] { return PropertyDictionary{{"status", "ok"}}; };
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--versions", "--diagnose=1", "-version"},
        std::vector<std::string>{"--dump-menu"}, std::vector<std::string>{}}) {
    // Only the empty argument list gets a provider, which shows that a provider without its flag
    // triggers nothing. The other two lists have no provider, and near spellings such as
    // "--versions" and "-version" must not pass for --version.
    auto [status, written] = run(arguments, {}, arguments.empty() ? provider : OlgaeCLI::ReportProvider{});
    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(written.empty());
  }
  // --dump-menu without a menu goes on to --diagnose.
  auto [status, written] = run({"--dump-menu", "--diagnose"}, {}, provider);
  EXPECT_EQ(status, 0);
  // An assertion that stops the test, because the next line reads the first element.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("\"status\": \"ok\""), std::string::npos);
}

TEST_F(CLI, DumpMenuPrintsTheMenuOrSaysItIsUnavailable) {
  auto menu = std::make_shared<platform::Menu>();
  // The lower-case "k" is shown as "⇧⌘K" in the dump: the symbols come in a fixed order and the
  // letter in upper case.
  auto item = OlgaeMenuItem::make("한글", "k", OlgaeKeyCombo::command | OlgaeKeyCombo::shift, {});
  item->state = platform::MenuItem::State::on;
  menu->addItem(item);
  menu->addItem(platform::MenuItem::separator());
  auto [status, written] = run({"--dump-menu"}, [menu] { return menu; });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(written, std::vector<std::string>{"[\n"
                                              "  {\n"
                                              "    \"enabled\": true,\n"
                                              "    \"key\": \"⇧⌘K\",\n"
                                              "    \"state\": \"on\",\n"
                                              "    \"title\": \"한글\"\n"
                                              "  },\n"
                                              "  {\n"
                                              "    \"separator\": true\n"
                                              "  }\n"
                                              "]"});

  const std::string unavailable = "{\n  \"error\": \"menu_unavailable\",\n  \"status\": \"unknown\"\n}";
  // An empty menu and a null pointer are treated alike: both give the error text and exit status
  // 1, unlike a missing provider, which lets the flag pass.
  for (const OlgaeCLI::MenuProvider& provider :
       {OlgaeCLI::MenuProvider([] { return std::make_shared<platform::Menu>(); }),
        OlgaeCLI::MenuProvider([] { return nullptr; })}) {
    auto [empty_status, empty_written] = run({"--dump-menu"}, provider);
    EXPECT_EQ(empty_status, 1);
    EXPECT_EQ(empty_written, std::vector<std::string>{unavailable});
  }
}

TEST_F(CLI, DiagnoseMergesTheIdentityAndSignalsTheStatus) {
  struct Case {
    std::optional<platform::PropertyValue> status;
    std::string shown;
    std::int32_t exit;
  };
  // Only the exact text "ok" exits with 0. A missing, empty or non-text status is shown as
  // "unknown", while "OK" is shown as given but still exits with 1, because case counts.
  const std::vector<Case> cases = {
      {"ok", "ok", 0},    {"degraded", "degraded", 1}, {std::nullopt, "unknown", 1},
      {"", "unknown", 1}, {1, "unknown", 1},           {"OK", "OK", 1},
  };
  for (const Case& test : cases) {
    // The report's "version" collides with the identity's on purpose. The output shows "1.2", so
    // the identity wins, while "keys" passes through unchanged.
    PropertyDictionary report{{"version", "from the report"}, {"keys", PropertyArray{1, 2.5, false}}};
    if (test.status)
      report["status"] = *test.status;
    auto [status, written] = run({"--diagnose"}, {}, [report] { return report; });
    EXPECT_EQ(status, test.exit);
    EXPECT_EQ(written, std::vector<std::string>{std::string("{\n") + kIdentityFields +
                                                "  \"keys\": [\n"
                                                "    1,\n"
                                                "    2.5,\n"
                                                "    false\n"
                                                "  ],\n"
                                                "  \"localization\": \"en\",\n"
                                                "  \"macOS\": \"14.5.0\",\n"
                                                "  \"olgae\": \"0.1.4\",\n"
                                                "  \"status\": \"" +
                                                test.shown +
                                                "\",\n"
                                                "  \"version\": \"1.2\"\n"
                                                "}"});
  }
}

TEST_F(CLI, AReportJSONCannotHoldFallsBackToTheIdentity) {
  // A date, a NaN and raw bytes have no JSON form. The bytes sit inside an array, so nested values
  // have to be checked as well.
  for (const platform::PropertyValue& bad :
       {platform::PropertyValue(platform::Date{1.0}), platform::PropertyValue(std::nan("")),
        platform::PropertyValue(PropertyArray{platform::Data{"\x01"}})}) {
    auto [status, written] = run({"--diagnose"}, {}, [bad] {
      // The report claims "ok", yet the output says "unknown" and has no "when": one bad value
      // discards the whole report, not just its own key.
      return PropertyDictionary{{"status", "ok"}, {"when", bad}};
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written, std::vector<std::string>{std::string("{\n") + kIdentityFields +
                                                "  \"error\": \"invalid_diagnostic_json\",\n"
                                                "  \"localization\": \"en\",\n"
                                                "  \"macOS\": \"14.5.0\",\n"
                                                "  \"olgae\": \"0.1.4\",\n"
                                                "  \"status\": \"unknown\",\n"
                                                "  \"version\": \"1.2\"\n"
                                                "}"});
  }
}

TEST(CLIJSON, WritesSortedPrettyUTF8OrAnEmptyObject) {
  // The keys go in as b, a, c and come out sorted. Empty containers stay on one line as {} and [].
  EXPECT_EQ(OlgaeCLI::jsonText(
                PropertyDictionary{{"b", "가"}, {"a", PropertyDictionary{}}, {"c", PropertyArray{}}}),
            "{\n  \"a\": {},\n  \"b\": \"가\",\n  \"c\": []\n}");
  EXPECT_EQ(OlgaeCLI::jsonText(PropertyArray{}), "[]");
  // Not an array or dictionary at the top, not representable, or not UTF-8.
  EXPECT_EQ(OlgaeCLI::jsonText("text"), "{}");
  // The array is a valid top level, so it is the infinity inside that causes the fallback to {}.
  EXPECT_EQ(OlgaeCLI::jsonText(PropertyArray{std::numeric_limits<double>::infinity()}), "{}");
  // The byte 0xFF can't occur in UTF-8, so this text can't be written as JSON.
  EXPECT_EQ(OlgaeCLI::jsonText(PropertyArray{"\xFF"}), "{}");
}

}  // namespace
}  // namespace gareum::app
