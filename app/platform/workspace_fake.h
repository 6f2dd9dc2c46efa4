// A scripted workspace for tests: every answer set by the test, open requests recorded.
#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/workspace.h"

namespace gareum::platform {

class FakeWorkspace final : public Workspace {
 public:
  // One default screen, no applications.
  FakeWorkspace();
  ~FakeWorkspace() override;
  FakeWorkspace(const FakeWorkspace&) = delete;
  FakeWorkspace& operator=(const FakeWorkspace&) = delete;

  std::optional<RunningApplication> frontmostApplication() override;
  std::vector<RunningApplication> runningApplications() override;
  std::optional<std::filesystem::path> urlForApplication(std::string_view bundleIdentifier) override;
  bool openURL(std::string_view url) override;
  bool openFile(const std::filesystem::path& path) override;
  std::vector<std::string> openRequests() const override;
  bool secureEventInput() override;
  std::optional<std::int32_t> secureInputProcess() override;
  bool voiceOverEnabled() override;
  std::vector<Screen> screens() override;
  std::optional<Screen> mainScreen() override;
  ScreenPoint mouseLocation() override;
  std::optional<std::string> processName(std::int32_t pid) override;

  // Adds a running application (replacing one with the same process id) and, with `front`, puts it in
  // front.
  void launch(RunningApplication application, bool front = true);
  void terminate(std::int32_t pid);
  // Puts the running application with this process id in front; 0: none is in front.
  void activate(std::int32_t pid);
  void setInstalled(std::string bundleIdentifier, std::filesystem::path location);
  // false: open requests are refused (and still recorded).
  void acceptOpenRequests(bool accept);
  // Secure event input held by `pid` (none: off); a holder of 0 is on with an unknown holder.
  void setSecureInput(std::optional<std::int32_t> pid);
  void setVoiceOver(bool on);
  // The first screen is also the main one unless setMainScreen() says otherwise.
  void setScreens(std::vector<Screen> screens);
  void setMainScreen(std::optional<std::size_t> index);
  void setMouseLocation(ScreenPoint point);
  void setProcessName(std::int32_t pid, std::optional<std::string> name);

 private:
  Workspace* replaced_;
  mutable std::mutex mutex_;
  std::vector<RunningApplication> running_;
  std::optional<std::int32_t> front_;
  std::unordered_map<std::string, std::filesystem::path> installed_;
  bool accept_ = true;
  std::vector<std::string> requests_;
  std::optional<std::int32_t> secure_;
  bool voice_over_ = false;
  std::vector<Screen> screens_{defaultScreen()};
  std::optional<std::size_t> main_ = 0;
  ScreenPoint mouse_{720, 450};
  std::unordered_map<std::int32_t, std::optional<std::string>> names_;
};

}  // namespace gareum::platform
