// The program Gareum answering its command line, as a process in a temporary home: the exact output
// on both streams and the exit status of every option, and the input menu's picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "framework/identity.h"
#include "platform/bundle.h"
#include "settings_window/settings_pages.h"
#include "settings_window/settings_window.h"
#include "shell/about.h"
#include "shell/launch_rule.h"
#include "test_support.h"

namespace gareum::app {
namespace {

// Runs the built program as a child process and compares its two output streams, its exit status
// and the files it leaves. Each test has a new temporary folder as HOME, so it starts without
// stored settings or history, and a later run in the same test sees what an earlier one stored.
// One-shot options go through run() and are mostly compared whole by expect(). The settings window
// is driven by lines on standard input and writes its tree as text, which the tests search for
// headings and labels.
const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";
const std::string kUsage = std::string(LaunchRule::usage) + "\n";
const std::string kBase = "org.gareum.inputmethod.Gareum";

class GareumCommandLine : public ::testing::Test {
 protected:
  // Puts the program's path before the arguments, points HOME at this test's folder and closes
  // standard input. Tests that feed lines to the program call test::run themselves.
  test::Result run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kProgram);
    test::ChildOptions options;
    options.environment = {"HOME=" + home.path().string()};
    options.close_stdin = true;
    return test::run(arguments, {}, options);
  }
  // The program's data folder under HOME. The fixture does not create it, so a test that places a
  // file there has to do so first.
  std::filesystem::path data() const { return home.path() / "Library/Application Support/Gareum"; }

  test::TempFolder home{"gareum-command-line"};
};

// One expected outcome, compared exactly. The table tests also run the program with these
// arguments; elsewhere they only label a failure, as "again" and "folder" do for --render-about.
struct Expected {
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
};

void expect(const test::Result& result, const Expected& wanted) {
  // The arguments go into each message, because a failure inside a table would not show which row
  // it came from.
  std::string words;
  for (const std::string& argument : wanted.arguments)
    words += argument + " ";
  EXPECT_EQ(result.out, wanted.out) << words;
  EXPECT_EQ(result.err, wanted.err) << words;
  EXPECT_EQ(result.status, wanted.status) << words;
}

TEST_F(GareumCommandLine, OneShotOptionsAnswerExactly) {
  // The test process is not the bundle itself, so it is pointed at the built one before the
  // identity is read; otherwise the expected version line would describe something else.
  platform::setMainBundleFolder(GAREUM_BUNDLE_DIR);
  // The bundle's facts read afresh: the process keeps its identity from first use, which an earlier
  // test of this program may have made over another bundle.
  OlgaeIdentity::Description gareum;
  gareum.englishName = About::identity().englishName;
  const std::string version = OlgaeIdentity(gareum).summaryLine() + "\n";
  const std::string history = (data() / "settings-history.jsonl").string();
  // The rows share one home and run in order. Several pin which option wins when two are given:
  // --version over --help, --check over an unknown option and over --unregister, --diagnose over
  // --settings-history. A render option without its path gives the usage on the error stream and
  // status 2. Without a history file, a count of 0 still prints the notice, while -1 prints
  // nothing.
  const Expected cases[] = {
      {{"--version"}, version, "", 0},
      {{"--help", "--version"}, version, "", 0},
      {{"--help"}, kUsage, "", 0},
      {{"--render-about"}, "", kUsage, 2},
      {{"--bogus"}, "", "unknown option --bogus\n" + kUsage, 2},
      {{"--check", "--bogus"},
       "input sources\n  " + kBase + ": not added\n  " + kBase + ".Korean: not added\n  " + kBase +
           ".English: not added\n⇧Space: free\nCaps Lock: free\nCaps Lock long press needs Input Monitoring "
           "for "
           "Gareum (asked in its first-run setup)\n",
       "",
       0},
      {{"--settings-history"}, "no setting changes recorded yet (" + history + ")\n", "", 0},
      {{"--settings-history", "0"}, "no setting changes recorded yet (" + history + ")\n", "", 0},
      {{"--settings-history", "-1"}, "", "", 0},
      {{"--unregister", "--check"},
       "input sources\n  " + kBase + ": not added\n  " + kBase + ".Korean: not added\n  " + kBase +
           ".English: not added\n⇧Space: free\nCaps Lock: free\nCaps Lock long press needs Input "
           "Monitoring for Gareum (asked in its first-run setup)\n",
       "",
       0},
      {{"--unregister"}, "disabled " + kBase + " and its modes\n", "", 0},
      {{"--render-settings"}, "", kUsage, 2},
      {{"--diagnose", "--settings-history", "reset"},
       "diagnostics cleared (restart the input method or log out for it to start from zero)\n",
       "",
       0},
  };
  for (const Expected& wanted : cases)
    expect(run(wanted.arguments), wanted);
}

// The top-level rows of a menu picture: titles, "—" for a separator, with each row's keys checked.
std::vector<std::string> rows(const nlohmann::json& picture) {
  std::vector<std::string> titles;
  for (const nlohmann::json& item : picture) {
    // A separator may carry no other key, so the whole item is compared.
    if (item.contains("separator")) {
      EXPECT_EQ(item, nlohmann::json({{"separator", true}}));
      titles.push_back("—");
      continue;
    }
    // A plain row has enabled, on and title, which makes 3 members; a row with a submenu adds
    // group and has 4.
    EXPECT_EQ(item.size(), item.contains("group") ? 4u : 3u) << item.dump();
    EXPECT_TRUE(item.at("enabled").is_boolean() && item.at("on").is_boolean()) << item.dump();
    // A row that is on gets a check mark after its title, so one list of texts covers both title
    // and state.
    titles.push_back(item.at("title").get<std::string>() + (item.at("on").get<bool>() ? " ✓" : ""));
  }
  return titles;
}

TEST_F(GareumCommandLine, DumpMenuPrintsTheMenuWithoutAnApplication) {
  test::Result dump = run({"--dump-menu"});
  ASSERT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  // Pins the layout as well as the content: two spaces for each level, enabled as the first key,
  // and a single newline at the end.
  ASSERT_TRUE(dump.out.starts_with("[\n  {\n    \"enabled\": true,\n")) << dump.out;
  ASSERT_TRUE(dump.out.ends_with("\n]\n")) << dump.out;
  nlohmann::json picture = nlohmann::json::parse(dump.out);
  const std::string shortName = About::identity().shortName();
  EXPECT_EQ(rows(picture),
            (std::vector<std::string>{"자동 한/영 판별 ✓", "수동 한/영 전환", "—", "한글 도구…", "내 표현…",
                                      "학습 통계…", "Tab 완성 (내 표현)", "가름 변경 되돌리기  ⌥⌘Z",
                                      "화면 잠금 방지 (자리 비움)", "—", "자동 교정…", "사전…", "—", "설정…",
                                      shortName + " 정보"}));
  // Row 3 is 한글 도구…, counted from 0 with separators included; row 7 below is the undo row.
  const nlohmann::json& tools = picture.at(3).at("group");
  ASSERT_EQ(tools.size(), 17u);
  // The submenu ends with the dictionary summary as a disabled row. The new home has no
  // dictionary, so its counts are 0.
  EXPECT_EQ(tools.back(),
            nlohmann::json({{"enabled", false},
                            {"on", false},
                            {"title", "교정 0 · 교정 안 함 0 · 안 바꿀 단어 0 · 바꿀 단어 0"}}));
  EXPECT_FALSE(picture.at(7).at("enabled").get<bool>()) << "nothing to take back yet";

  // A preview style holds for that one run; the stored settings stay as they were.
  test::Result manual = run({"--dump-menu", "manual-korean"});
  ASSERT_EQ(manual.status, 0);
  std::vector<std::string> titles = rows(nlohmann::json::parse(manual.out));
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles[0], "자동 한/영 판별");
  EXPECT_EQ(titles[1], "수동 한/영 전환 · 한글 ✓");
  // A plain run after the preview gives the first picture again, byte for byte, so the style was
  // not kept.
  EXPECT_EQ(run({"--dump-menu"}).out, dump.out);
}

TEST_F(GareumCommandLine, DiagnoseReportsThatNothingWasSavedYet) {
  test::Result report = run({"--diagnose"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, "");
  // Only these two members are looked for; the rest of the report is left open.
  EXPECT_NE(report.out.find(R"("status": "empty")"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(R"("app": "Gareum")"), std::string::npos) << report.out;
}

TEST_F(GareumCommandLine, RegisterEnablesTheBaseSourceOnly) {
  expect(run({"--register"}),
         {{"--register"},
          "enabled " + kBase + "\noptional (menu-bar icons for the fixed modes), not added: " + kBase +
              ".Korean, " + kBase + ".English\n",
          "",
          0});
  // A second process in the same home sees the base source as added, so the registration outlives
  // the run that made it.
  test::Result check = run({"--check"});
  EXPECT_NE(check.out.find("  " + kBase + ": added\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("  " + kBase + ".Korean: not added\n"), std::string::npos) << check.out;
}

TEST_F(GareumCommandLine, RenderAboutWritesAPictureIntoANewFolder) {
  // Neither pictures nor new exists yet, so the program has to create both folders.
  const std::string file = (home / "pictures/new/about.png").string();
  expect(run({"--render-about", file}), {{"--render-about"}, file + "\n", "", 0});
  std::ifstream picture(file, std::ios::binary);
  std::string head(8, '\0');
  picture.read(head.data(), 8);
  // These eight bytes are the signature that opens a PNG file.
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  // The same path again: a picture that is already there is no obstacle.
  expect(run({"--render-about", file}), {{"--render-about", "again"}, file + "\n", "", 0});
  // A folder in the way of the file: nothing is written and the status says so.
  expect(run({"--render-about", (home / "pictures").string()}), {{"--render-about", "folder"}, "", "", 1});
}

// The width and height a PNG file's header gives; none for a file that is no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::filesystem::path& file) {
  std::ifstream picture(file, std::ios::binary);
  std::string head(24, '\0');
  // The 24 bytes are the signature (8), the length and type of the first chunk (4 + 4), and the
  // width and height (4 + 4). A shorter file fails the read and gives none.
  if (!picture.read(head.data(), 24) || !head.starts_with("\x89PNG\r\n\x1a\n") ||
      head.substr(12, 4) != "IHDR")
    return std::nullopt;
  // Reads four bytes with the highest first: 00 00 03 70 gives 3 × 256 + 112 = 880. The cast to
  // unsigned char keeps a byte above 0x7F from being widened as a negative number.
  auto number = [&head](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = at; index < at + 4; ++index)
      value = value << 8 | static_cast<unsigned char>(head[index]);
    return value;
  };
  return std::pair{number(16), number(20)};
}

TEST_F(GareumCommandLine, RenderSettingsWritesTwoPicturesOfEveryPage) {
  const std::filesystem::path folder = home / "pictures/settings";
  test::Result result = run({"--render-settings", folder.string(), "560", "manual-english"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string listed;
  // The size of the first picture, which the later ones must match.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
  for (const SettingsGroup& group : SettingsGroup::all())
    for (const char* suffix : {"", "-all"}) {
      // Each page has a plain picture and one with the suffix -all, in that order, and the
      // program's output must list the paths in the same order.
      const std::filesystem::path file =
          folder / ("settings-" + std::string(group.tab.rawValue()) + suffix + ".png");
      listed += file.string() + "\n";
      std::optional<std::pair<std::uint32_t, std::uint32_t>> size = pngSize(file);
      ASSERT_TRUE(size) << file;
      // 880 × 560 points at one scale for every picture.
      first = first.value_or(*size);
      EXPECT_EQ(*size, *first) << file;
      // Compares the ratio without division, so any scale passes: at twice the size, 1760 × 560
      // and 1120 × 880 are both 985,600.
      EXPECT_EQ(size->first * 560, size->second * 880) << file;
    }
  EXPECT_EQ(result.out, listed);
  // Two files for each page and nothing else in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}),
            static_cast<std::ptrdiff_t>(2 * SettingsGroup::all().size()));
  // The preview style held for that process only: nothing of it was stored.
  std::string preferences = test::read_file(home / "Library/Preferences" / (kBase + ".plist"));
  EXPECT_EQ(preferences.find("switchKind"), std::string::npos);
}

TEST_F(GareumCommandLine, RenderSettingsIntoAFileFails) {
  const std::filesystem::path file = home / "taken";
  // A plain file takes the folder's place, so no picture can be written under it. The program says
  // nothing on either stream and reports status 1.
  std::ofstream(file) << "not a folder";
  expect(run({"--render-settings", file.string()}), {{"--render-settings", "file"}, "", "", 1});
}

TEST_F(GareumCommandLine, SettingsShowsTheTabAndClicksEachLineUntilTheInputEnds) {
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  const std::string window = "window \"가름 설정\"";
  struct Case {
    std::string tab;
    std::string lines;                  // standard input, whole
    // One tree is written at the start and one more after each line, so a case has one heading
    // more than it has lines.
    std::vector<std::string> headings;  // the page of each tree written, in order
  };
  const Case cases[] = {
      {"about", "", {"정보"}},
      // An unknown tab opens the first page; each line clicks and the tree is written again.
      {"nope", "tab-keys\n", {"시작", "단축키"}},
  };
  for (const Case& each : cases) {
    // Calls test::run directly, because run() closes the standard input that these lines come
    // through.
    test::Result result = test::run({kProgram, "--settings", each.tab}, each.lines, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::size_t at = 0;
    for (const std::string& heading : each.headings) {
      // Each tree starts with the window's title, so the text from one title to the next is one
      // tree. For the last tree next is npos, and substr then takes everything that is left.
      at = result.out.find(window, at);
      ASSERT_NE(at, std::string::npos) << result.out;
      std::size_t next = result.out.find(window, at + 1);
      EXPECT_NE(result.out.substr(at, next - at).find("label #heading \"" + heading + "\""),
                std::string::npos)
          << heading << "\n"
          << result.out;
      // After the last expected tree this leaves npos; any other value means that the program
      // wrote a further tree.
      at = next;
    }
    EXPECT_EQ(at, std::string::npos) << "more trees than lines read";
  }
}

// Started without a standard input at all, the window has no lines to read: it ends as at the end of
// its input, instead of waiting on the first descriptor it opened itself.
TEST_F(GareumCommandLine, SettingsWithoutAStandardInputEndsAsAtTheEndOfItsInput) {
  // run() closes standard input, which is the condition tested here.
  test::Result result = run({"--settings", "about"});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("label #heading \"정보\""), std::string::npos) << result.out;
}

TEST_F(GareumCommandLine, SettingsAnswersItsAlertsFromTheInputOverTheRealDictionary) {
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  // The first line clicks the button with that title, and the second answers the alert it opens.
  // The input then ends, and so does the program.
  test::Result result = test::run({kProgram, "--settings", "dictionary"}, "사용 횟수 초기화…\n1\n", options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("사용 횟수를 초기화할까요?\n"), std::string::npos) << result.out;
  std::vector<std::filesystem::path> backups;
  for (const auto& entry : std::filesystem::directory_iterator(data() / "Dictionary Backups"))
    backups.push_back(entry.path());
  // The home is new, so the single backup can only come from this reset, and the label must give
  // its file name.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(result.out.find("label \"초기화했습니다. 복원 백업: " + backups[0].filename().string() + "\""),
            std::string::npos)
      << result.out;
}

TEST_F(GareumCommandLine, SettingsHistoryPrintsTheNewestEntriesOldestFirst) {
  std::filesystem::create_directories(data());
  // Three entries with a line between them that is no JSON and has to be skipped. The entry t2 has
  // no from, and its to is a boolean instead of text; both are printed as unset.
  std::ofstream(data() / "settings-history.jsonl")
      << R"({"time":"t1","key":"mode","from":"auto","to":"korean","source":"a"})"
      << "\n"
      << "not json\n"
      << R"({"time":"t2","key":"lookback","to":false,"source":"b"})"
      << "\n"
      << R"({"time":"t3","key":"semicolon","from":"true","to":"false","source":"c"})"
      << "\n";
  const std::string first = "t1  mode: auto → korean  [a]\n";
  const std::string second = "t2  lookback: unset → unset  [b]\n";
  const std::string third = "t3  semicolon: true → false  [c]\n";
  // A count takes the newest entries but keeps them oldest first, so 2 gives t2 and then t3. A
  // word that is no number prints all three, while 0 and -2 print nothing.
  const Expected cases[] = {
      {{"--settings-history"}, first + second + third, "", 0},
      {{"--settings-history", "2"}, second + third, "", 0},
      {{"--settings-history", "many"}, first + second + third, "", 0},
      {{"--settings-history", "-2"}, "", "", 0},
      {{"--settings-history", "0"}, "", "", 0},
  };
  for (const Expected& wanted : cases)
    expect(run(wanted.arguments), wanted);
}

TEST_F(GareumCommandLine, InspectFieldWaitsTheDefaultForADelayThatIsNoNumber) {
  // The value 1e999 is beyond the range of a double, so it counts as no number and the text names
  // the default of 3 seconds.
  test::Result result = run({"--inspect-field", "1e999"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("focus a text field within 3 s …\n"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.starts_with("accessibility access: ")) << result.out;
  EXPECT_TRUE(result.out.ends_with("kind: unknown\n")) << result.out;
}

TEST_F(GareumCommandLine, ABundleWithoutItsInfoPlistKeysNeverServes) {
  // The program alone, outside its bundle: its folder is its bundle, and that has no Info.plist.
  const std::filesystem::path lone = home / "lone/Gareum";
  std::filesystem::create_directories(lone.parent_path());
  // Only the executable is copied, so nothing next to it can supply the two keys.
  std::filesystem::copy_file(kProgram, lone);
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  options.close_stdin = true;
  options.working_directory = home.path();  // where a core file would go
  test::Result result = test::run({lone.string()}, {}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Info.plist must define InputMethodConnectionName and CFBundleIdentifier"),
            std::string::npos)
      << result.err;
  // The program ends by aborting, so the signal is compared here and not an exit status.
  EXPECT_EQ(result.signal, SIGABRT);
}

}  // namespace
}  // namespace gareum::app
