// What the application says about itself: the bundle's icon family drawn in the about window, the
// system it runs on named as that system names itself, and the source commit taken when it is built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"
#include "framework/about_window.h"
#include "platform/bundle_fake.h"
#include "platform/process_info_fake.h"
#include "shell/about.h"
#include "test_support.h"
#include "ui/dump.h"
#include "ui/icon_family.h"
#include "ui/render.h"
#include "ui/tests/picture.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kBundle = GAREUM_BUNDLE_DIR;

TEST(AboutIdentity, TheAboutWindowDrawsTheBundlesIconFamilyAndNamesTheSystemItRunsOn) {
  platform::FakeBundle bundle;
  bundle.folder_ = kBundle;
  platform::FakeProcessInfo running;
  running.system_name_ = "Debian GNU/Linux";
  running.system_version_ = "12";

  std::optional<ui::Image> icon = About::icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->file, (kBundle / "Contents/Resources/Gareum.icns").string());
  std::optional<ui::IconPicture> family = ui::readIconFamily(test::read_file(icon->file));
  ASSERT_TRUE(family);
  EXPECT_EQ(family->width, 128);

  std::unique_ptr<OlgaeAboutWindow> about = OlgaeAboutWindow::makeForRendering(About::identity(), icon);
  ui::Rendering drawn = ui::render(about->window());
  ASSERT_TRUE(drawn.ok) << drawn.error;
  EXPECT_EQ(drawn.unknownGlyphs, 0);
  EXPECT_EQ(drawn.placeholderSymbols, std::vector<std::string>{});
  EXPECT_EQ(drawn.cutLabels, std::vector<std::string>{});
  // The icon's blue tile, from the file: an image the renderer cannot read leaves the window's grey.
  const ui::Node* image = nullptr;
  ui::forEach(about->window(), [&](const ui::Node& node) {
    if (node.kind == ui::Kind::image && image == nullptr)
      image = &node;
  });
  ASSERT_NE(image, nullptr);
  ui::Picture picture(drawn.png);
  const int x = static_cast<int>(image->frame.x + 12), y = static_cast<int>(image->frame.y + 48);
  EXPECT_GT(picture.blue(x, y), picture.red(x, y) + 100);

  const std::string tree = ui::dump(about->window());
  EXPECT_THAT(tree, HasSubstr("Debian GNU/Linux 12.0.0 · x86_64"));
  EXPECT_THAT(tree, Not(HasSubstr("macOS 12")));
  EXPECT_THAT(About::identity().summaryLine(), HasSubstr(" · Debian GNU/Linux 12.0.0 · x86_64"));
}

// The NAME of the system's release file, as os-release(5) writes it.
std::string releaseName() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("NAME=")) {
        std::string name = line.substr(5);
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\''))
          name = name.substr(1, name.size() - 2);
        return name;
      }
  }
  return "Linux";
}

TEST(AboutIdentity, VersionAndDiagnoseNameThisSystemNotMacOSWithTheKernelsVersion) {
  test::TempFolder home("gareum-about");
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  const struct {
    const char* option;
    std::string named;
  } cases[] = {
      {"--version", " · " + releaseName() + " "},
      {"--diagnose", "\n  \"" + releaseName() + "\": \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    test::Result run = test::run({(kBundle / "Contents/MacOS/Gareum").string(), c.option}, {}, options);
    EXPECT_THAT(run.out, HasSubstr(c.named));
    EXPECT_THAT(run.out, Not(HasSubstr("macOS")));
  }
}

// The build step that writes Info.plist, run on a tree of the test's.
class InfoPlistStep : public ::testing::Test {
 protected:
  std::string write() {
    const fs::path output = folder / "Info.plist";
    test::Result run = test::run({GAREUM_CMAKE, "-DSOURCE=" + tree.string(),
                                  "-DTEMPLATE=" + std::string(GAREUM_BUNDLE_SOURCE) + "/Info.plist.in",
                                  "-DOUTPUT=" + output.string(), "-DGAREUM_BUNDLE_ID=org.example.Test",
                                  "-DGAREUM_VERSION=1.2", "-DGAREUM_BUILD=7", "-P",
                                  std::string(GAREUM_BUNDLE_SOURCE) + "/info_plist.cmake"});
    EXPECT_EQ(run.status, 0) << run.err;
    return test::read_file(output);
  }
  std::string git(const std::vector<std::string>& words) {
    std::vector<std::string> command = {GAREUM_GIT,
                                        "-C",
                                        tree.string(),
                                        "-c",
                                        "user.name=Test",
                                        "-c",
                                        "user.email=test@example.org",
                                        "-c",
                                        "commit.gpgsign=false"};
    command.insert(command.end(), words.begin(), words.end());
    test::Result run = test::run(command);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  // The tree's commit, abbreviated as the step writes it.
  std::string commit() {
    std::string head = git({"rev-parse", "--short=12", "HEAD"});
    return head.substr(0, head.find('\n'));
  }
  // The commit the key holds; none without the key.
  static std::optional<std::string> commitOf(const std::string& plist) {
    const std::string key = "<key>SourceCommit</key>\n\t<string>";
    std::size_t at = plist.find(key);
    if (at == std::string::npos)
      return std::nullopt;
    at += key.size();
    return plist.substr(at, plist.find("</string>", at) - at);
  }

  test::TempFolder folder{"gareum-info-plist"};
  fs::path tree = folder / "tree";
};

TEST_F(InfoPlistStep, TakesTheCommitTheTreeIsAtWhenBuiltAndMarksAChangedTree) {
  fs::create_directories(tree);
  // A tree without git, as from a tarball: no commit, and the rest of the file as ever.
  std::string plain = write();
  EXPECT_EQ(commitOf(plain), std::nullopt);
  EXPECT_THAT(plain, HasSubstr("<string>org.example.Test</string>"));
  EXPECT_THAT(plain, HasSubstr("<key>LSMinimumSystemVersion</key>"));
  EXPECT_THAT(plain, HasSubstr("<string>Gareum.icns</string>"));

  git({"init", "-q"});
  test::write_file(tree / "a.txt", "one\n");
  git({"add", "a.txt"});
  git({"commit", "-q", "-m", "one"});
  const std::string first = commit();
  EXPECT_EQ(commitOf(write()), first);

  test::write_file(tree / "a.txt", "changed\n");
  EXPECT_EQ(commitOf(write()), first + "-dirty");

  // A new commit shows at the next build, with no configuring in between; tags change nothing.
  git({"commit", "-q", "-am", "two"});
  git({"tag", "v1"});
  const std::string second = commit();
  EXPECT_NE(second, first);
  EXPECT_EQ(commitOf(write()), second);
}

}  // namespace
}  // namespace gareum::app
