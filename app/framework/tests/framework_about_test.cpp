// Tests of the about window: its tree, the shared window, the copy button, links and its picture.
#include "framework/about_window.h"

#include <gtest/gtest.h>

#include "framework/address.h"
#include "platform/bundle_fake.h"
#include "platform/pasteboard_fake.h"
#include "platform/process_info_fake.h"
#include "ui/controls.h"
#include "ui/dump.h"
#include "ui/render.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

// Builds the about window against a fake bundle, process info and pasteboard, then checks its node
// tree, its buttons and its rendered picture. The fakes are not handed to the window; they take
// effect by being alive in the fixture. The constructor fills in the bundle's properties and swaps
// in a URL opener that only records addresses, and the destructor undoes what outlasts a test.
// Tests mostly use makeForRendering, which leaves the shared slot alone; the one on sharing goes
// through show.
class About : public ::testing::Test {
 protected:
  About() {
    bundle_.info_ = platform::PropertyDictionary{{"CFBundleIdentifier", "org.gareum.inputmethod.Gareum"},
                                                 {"CFBundleShortVersionString", "0.1.0"},
                                                 {"CFBundleVersion", "1"},
                                                 {"SourceCommit", "0123456789ab"},
                                                 {"LSMinimumSystemVersion", "14.0"}};
    // Installing an opener hands back the one in place before, which the destructor needs. The
    // lambda holds `this`, so it must not stay installed after the fixture is gone.
    opened_ = installURLOpener([this](const std::string& address) {
      addresses_.push_back(address);
      return true;
    });
  }
  ~About() override {
    // The shared window outlives the test body: the sharing test ends with its second window still
    // open. Closing it here frees the slot, so that the next test starts without one.
    if (OlgaeAboutWindow* shared = OlgaeAboutWindow::shared())
      ui::close(shared->window());
    installURLOpener(std::move(opened_));
  }

  // Without links the three addresses keep their defaults, which the window takes as no link row
  // at all; a test can then set a single one.
  OlgaeIdentity identity(bool links) {
    OlgaeIdentity::Description description;
    description.koreanName = "가름";
    description.englishName = "Gareum";
    if (links) {
      description.repository = "https://example.org/gareum";
      description.releaseNotes = "https://example.org/gareum/releases";
      description.issues = "https://example.org/gareum/issues";
    }
    description.privacyLine =
        "입력 내용은 이 Mac에서만 처리하며, 업데이트 확인을 켜지 않으면 네트워크를 쓰지 않습니다.";
    description.tagline = "한글과 영어를 자동으로 가르는 입력기";
    return OlgaeIdentity(description);
  }

  platform::FakeProcessInfo process_;
  platform::FakeBundle bundle_;
  platform::FakePasteboard pasteboard_;
  OlgaeURLOpener opened_;
  std::vector<std::string> addresses_;
};

// Compares the whole dump, so a change of any text, order, spacing or style shows up here. The
// labels' maxWidth is the stack's width less its side insets, 420 - 28 - 28 = 364, and the commit
// 0123456789ab is cut to its first seven characters.
TEST_F(About, TheWindowsTree) {
  auto about = OlgaeAboutWindow::makeForRendering(identity(true));
  EXPECT_EQ(
      ui::dump(about->window(), {.styles = true}),
      "window \"가름 정보\" content=420x403 style=titled,closable\n"
      "  stack vertical spacing=6 align=center insets=22,28,22,28 width=420\n"
      "    image symbol=app width=96 height=96 after=12\n"
      "    label \"가름 · Gareum\" after=6 font=20,semibold wraps lines=1 truncates=tail align=center "
      "maxWidth=364\n"
      "    label \"한글과 영어를 자동으로 가르는 입력기\" after=12 font=12 colour=secondary wraps lines=1 "
      "truncates=tail align=center maxWidth=364\n"
      "    label \"판 0.1.0 (빌드 1) · 커밋 0123456 · 올개 0.1.4\" after=6 font=12,monospacedDigits wraps "
      "lines=1 truncates=tail align=center selectable maxWidth=364\n"
      "    label \"macOS 14.5.0 · x86_64 · macOS 14.0 이상\" after=6 font=11 colour=secondary wraps lines=1 "
      "truncates=tail align=center maxWidth=364\n"
      "    button \"버전 정보 복사\" label=\"버전 정보 복사\" small after=6\n"
      "    label \" \" after=10 font=11 colour=secondary wraps lines=1 truncates=tail align=center "
      "maxWidth=364\n"
      "    stack horizontal spacing=14 align=center after=12\n"
      "      button \"저장소\" label=\"저장소 링크 열기\" bezel=link url=\"https://example.org/gareum\" "
      "font=12 colour=link\n"
      "      button \"릴리스 노트\" label=\"릴리스 노트 링크 열기\" bezel=link "
      "url=\"https://example.org/gareum/releases\" font=12 colour=link\n"
      "      button \"문제 알리기\" label=\"문제 알리기 링크 열기\" bezel=link "
      "url=\"https://example.org/gareum/issues\" font=12 colour=link\n"
      "    label \"이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다\" after=6 font=11 "
      "colour=secondary wraps lines=2 truncates=tail align=center maxWidth=364\n"
      "    label \"입력 내용은 이 Mac에서만 처리하며, 업데이트 확인을 켜지 않으면 네트워크를 쓰지 "
      "않습니다.\" after=10 font=11 colour=secondary wraps lines=3 truncates=tail align=center maxWidth=364\n"
      "    label \"MIT 라이선스\" after=2 font=11 colour=tertiary wraps lines=1 truncates=tail align=center "
      "maxWidth=364\n"
      "    label \"Copyright © 2025 Olgae\" font=11 colour=tertiary wraps lines=2 truncates=tail "
      "align=center maxWidth=364\n");
}

TEST_F(About, WithoutLinksThereIsNoLinkRowAndWithOneLinkOneButton) {
  auto none = OlgaeAboutWindow::makeForRendering(identity(false));
  EXPECT_EQ(ui::findText(none->window(), "저장소"), nullptr);
  const ui::Node& status = none->statusLabel();
  const ui::Node* content = status.parent;
  // Finds the status label among its siblings by node address, since what matters is the node
  // right after it: with no link row that is the installation line.
  auto at = std::find_if(content->children.begin(), content->children.end(),
                         [&status](const auto& child) { return child.get() == &status; });
  ASSERT_NE(at + 1, content->children.end());
  EXPECT_EQ((*(at + 1))->text, "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다");
  EXPECT_EQ(status.spacingAfter, 10);

  OlgaeIdentity onlyIssues = identity(false);
  onlyIssues.issues = "https://example.org/gareum/issues";
  auto one = OlgaeAboutWindow::makeForRendering(onlyIssues);
  ui::Node* issue = ui::findText(one->window(), "문제 알리기", ui::Kind::button);
  ASSERT_NE(issue, nullptr);
  // The row holds this button alone, so a missing address leaves no empty or disabled button
  // behind.
  EXPECT_EQ(issue->parent->children.size(), 1u);
  EXPECT_EQ(issue->label, "문제 알리기 링크 열기");
  // The click reaches the opener installed by the fixture, so the address is recorded and no
  // browser opens.
  EXPECT_TRUE(ui::click(*issue));
  EXPECT_EQ(addresses_, std::vector<std::string>{"https://example.org/gareum/issues"});
}

TEST_F(About, OneSharedWindowUntilItCloses) {
  OlgaeAboutWindow& first = OlgaeAboutWindow::show(identity(true));
  EXPECT_EQ(OlgaeAboutWindow::shared(), &first);
  EXPECT_TRUE(first.window().window().shown);
  EXPECT_TRUE(first.window().window().key);
  EXPECT_EQ(ui::keyWindow(), &first.window());

  // A second show, even for another identity, brings the same window forward.
  OlgaeIdentity other = identity(false);
  other.koreanName = "다른";
  EXPECT_EQ(&OlgaeAboutWindow::show(other), &first);
  // The title still comes from the first identity: a second show does not rebuild the window.
  EXPECT_EQ(first.window().text, "가름 정보");

  // Rendering leaves the shared window alone.
  auto rendering = OlgaeAboutWindow::makeForRendering(other);
  EXPECT_EQ(OlgaeAboutWindow::shared(), &first);
  EXPECT_FALSE(rendering->window().window().shown);

  // Escape closes it and frees the slot; the next show builds afresh.
  EXPECT_TRUE(ui::pressKey(first.window(), ui::Key::escape));
  EXPECT_EQ(OlgaeAboutWindow::shared(), nullptr);
  OlgaeAboutWindow& second = OlgaeAboutWindow::show(other);
  // The new title shows that the window was built from the identity passed this time. `first` is
  // not used once its window has closed.
  EXPECT_EQ(second.window().text, "다른 정보");
}

// The summary uses the English name and the shortened commit, unlike the labels of the window. One
// press makes one clear and one write, and the status label turns from a single space into the
// confirmation.
TEST_F(About, TheCopyButtonPutsTheSummaryOnThePasteboard) {
  auto about = OlgaeAboutWindow::makeForRendering(identity(true));
  EXPECT_EQ(about->statusLabel().text, " ");
  ASSERT_TRUE(ui::click(*ui::findText(about->window(), "버전 정보 복사", ui::Kind::button)));
  EXPECT_EQ(pasteboard_.writes(),
            std::vector<std::string>{"Gareum 0.1.0 (1) · macOS 14.5.0 · x86_64 · 0123456"});
  EXPECT_EQ(pasteboard_.clears(), 1);
  EXPECT_EQ(about->statusLabel().text, "버전 정보를 복사했습니다");
}

TEST_F(About, TheIconIsTheApplicationsUnlessOneIsGiven) {
  auto plain = OlgaeAboutWindow::makeForRendering(identity(false));
  // The window's first child is the content stack, and the stack's first child is the icon.
  const ui::Node& image = *plain->window().children.front()->children.front();
  EXPECT_EQ(image.image().symbol, "app");
  ui::Image given;
  // Nothing has to exist at this path, because the checks read only the node and do not render it.
  // A given image keeps the 96 by 96 size.
  given.file = "/nonexistent/icon.png";
  auto custom = OlgaeAboutWindow::makeForRendering(identity(false), given);
  const ui::Node& shown = *custom->window().children.front()->children.front();
  EXPECT_EQ(shown.image().file, given.file);
  EXPECT_EQ(shown.width, 96);
  EXPECT_EQ(shown.height, 96);
}

TEST_F(About, RendersEveryGlyph) {
  auto about = OlgaeAboutWindow::makeForRendering(identity(true));
  ui::Rendering picture = ui::render(about->window(), {.scale = 2});
  ASSERT_TRUE(picture.ok) << picture.error;
  EXPECT_EQ(picture.unknownGlyphs, 0);
  EXPECT_EQ(picture.width, 840);
  // The width is fixed, 420 points at scale 2 giving 840 pixels, but the height follows the
  // content, so it is taken from the window: 403 points would give 806.
  EXPECT_EQ(picture.height, static_cast<int>(about->window().window().contentSize.height * 2));
  // A PNG file starts with a non-ASCII byte, and the letters follow from index 1.
  EXPECT_EQ(picture.png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace gareum::app
