// The application's identity, links, icon and about window.
#include "shell/about.h"

#include <system_error>

#include "framework/about_window.h"
#include "platform/bundle.h"
#include "ui/render.h"

namespace gareum::app {
namespace {

// The project's pages; settings of the build.
constexpr const char* kRepository = "https://gareum.org/source";
constexpr const char* kReleaseNotes = "https://gareum.org/releases";
constexpr const char* kIssues = "https://gareum.org/issues";

}  // namespace

const OlgaeIdentity& About::identity() {
  static const OlgaeIdentity made = [] {
    OlgaeIdentity::Description description;
    description.koreanName = "가름";
    description.englishName = "Gareum";
    description.repository = kRepository;
    description.releaseNotes = kReleaseNotes;
    description.issues = kIssues;
    description.privacyLine =
        "입력 내용은 이 Mac에서만 처리하며, 업데이트 확인을 켜지 않으면 네트워크를 쓰지 않습니다.";
    description.tagline = "한글과 영어를 자동으로 가르는 입력기";
    return OlgaeIdentity(description);
  }();
  return made;
}

std::optional<ui::Image> About::icon() {
  if (std::optional<std::filesystem::path> file = platform::mainBundle().resourcePath("Gareum", "icns"))
    return ui::Image{.file = file->string()};
  return ui::Image{.symbol = "app"};
}

void About::showWindow() {
  OlgaeAboutWindow::show(identity(), icon());
}

bool About::render(const std::filesystem::path& file) {
  std::unique_ptr<OlgaeAboutWindow> about = OlgaeAboutWindow::makeForRendering(identity(), icon());
  if (!about)
    return false;
  std::error_code ignored;
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), ignored);
  return ui::renderToFile(about->window(), file.string()).ok;
}

std::string Updates::current() {
  return platform::mainBundle().string("CFBundleShortVersionString").value_or("0");
}

}  // namespace gareum::app
