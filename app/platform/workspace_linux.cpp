// The workspace on this machine: running programs from /proc (a program inside a bundle folder has
// the bundle's identifier), the host's front application and screens, and open requests recorded
// and told to the host rather than carried out.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>

#include "platform/bundle.h"
#include "platform/installed.h"
#include "platform/key_path.h"
#include "platform/logger.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

namespace fs = std::filesystem;

// The kernel keeps at most 15 characters of the name, so longer ones arrive cut. None when the
// process has ended before the read.
std::optional<std::string> kernelName(std::int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!in || !std::getline(in, name))
    return std::nullopt;
  return name;
}

std::optional<RunningApplication> describeProcess(std::int32_t pid) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  // The link cannot be read for kernel threads, for processes this user may not inspect, or for
  // one that has just ended; runningApplications() leaves those out.
  if (error)
    return std::nullopt;
  RunningApplication application;
  application.processIdentifier = pid;
  fs::path folder = bundleFolderOfExecutable(executable);
  // A folder other than the executable's own means the program sits inside a bundle. A plain
  // program gets neither identifier nor bundle folder.
  if (folder != executable.parent_path()) {
    std::unique_ptr<Bundle> bundle = openBundle(folder);
    application.bundleIdentifier = bundle->identifier();
    application.bundleURL = folder;
    application.localizedName = bundle->string("CFBundleDisplayName");
    if (!application.localizedName)
      application.localizedName = bundle->string("CFBundleName");
  }
  // The name falls back from the bundle's display name to its bundle name and then to the kernel's
  // name.
  if (!application.localizedName)
    application.localizedName = kernelName(pid);
  return application;
}

class MachineWorkspace final : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override {
    std::lock_guard lock(mutex_);
    return front_;
  }

  std::vector<RunningApplication> runningApplications() override {
    std::vector<RunningApplication> found;
    std::error_code error;
    // With the error code, a /proc that cannot be opened gives an empty walk instead of an
    // exception, and only the front application is listed.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
      std::string name = entry.path().filename().string();
      // Process folders are named by their number alone; entries such as "self" or "meminfo" are
      // skipped, which also keeps std::stoi to digits.
      if (name.empty() ||
          !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
        continue;
      if (std::optional<RunningApplication> application = describeProcess(std::stoi(name)))
        found.push_back(std::move(*application));
    }
    // The host's own document application runs in this process, under its own name.
    if (std::optional<RunningApplication> front = frontmostApplication())
      found.push_back(std::move(*front));
    // The front application comes last and is added even when its process id is already listed, so
    // a lookup by id meets the /proc entry first.
    return found;
  }

  std::optional<fs::path> urlForApplication(std::string_view bundleIdentifier) override {
    // This program's own bundle is the only one known here; any other identifier gives none.
    const Bundle& main = mainBundle();
    if (main.identifier() == bundleIdentifier)
      return main.folder();
    return std::nullopt;
  }

  bool openURL(std::string_view url) override { return request(std::string(url)); }
  bool openFile(const fs::path& path) override { return request(path.string()); }

  std::vector<std::string> openRequests() const override {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // These answers are fixed on this machine: no secure input, no holder and no VoiceOver.
  GAREUM_KEY_PATH bool secureEventInput() override { return false; }
  std::optional<std::int32_t> secureInputProcess() override { return std::nullopt; }
  bool voiceOverEnabled() override { return false; }

  std::vector<Screen> screens() override {
    std::lock_guard lock(mutex_);
    return screens_;
  }
  std::optional<Screen> mainScreen() override {
    std::lock_guard lock(mutex_);
    // The first screen counts as the main one; a host that sets an empty list leaves none.
    if (screens_.empty())
      return std::nullopt;
    return screens_.front();
  }
  ScreenPoint mouseLocation() override { return {0, 0}; }
  std::optional<std::string> processName(std::int32_t pid) override { return kernelName(pid); }

  void setFront(std::optional<RunningApplication> application) {
    std::lock_guard lock(mutex_);
    front_ = std::move(application);
  }
  void setScreens(std::vector<Screen> screens) {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
  }
  void setTold(std::function<void(const std::string&)> told) {
    std::lock_guard lock(mutex_);
    told_ = std::move(told);
  }

 private:
  bool request(std::string target) {
    Logger("org.gareum.platform", "workspace").info("open requested: " + target);
    // The callback is copied under the lock and called after it is released. The mutex is not
    // recursive, so a host that calls openRequests() from the callback would otherwise lock it
    // twice. The request is stored first, so the host already finds it there.
    std::function<void(const std::string&)> told;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(target);
      told = told_;
    }
    if (told)
      told(target);
    // Every request counts as taken, whether or not a host is told.
    return true;
  }

  mutable std::mutex mutex_;
  std::optional<RunningApplication> front_;
  std::vector<Screen> screens_{defaultScreen()};
  std::vector<std::string> requests_;
  std::function<void(const std::string&)> told_;
};

MachineWorkspace& machine() {
  // Built on the first call and kept until the program ends; the language makes that first
  // construction safe across threads.
  static MachineWorkspace workspace;
  return workspace;
}
// Gives machine() the base type that the slot works with, while the setHost functions need
// MachineWorkspace itself for its setters.
Workspace& machineWorkspace() {
  return machine();
}
Installed<Workspace> slot(&machineWorkspace);

}  // namespace

GAREUM_KEY_PATH Workspace& workspace() {
  return slot.get();
}

Workspace* installWorkspace(Workspace* workspace) {
  return slot.install(workspace);
}

void setHostFrontmostApplication(std::optional<RunningApplication> application) {
  // Goes to the machine's workspace, not through the slot: while another one is installed,
  // workspace() does not show the change. The other two setHost functions work the same way.
  machine().setFront(std::move(application));
}

void setHostScreens(std::vector<Screen> screens) {
  machine().setScreens(std::move(screens));
}

void setHostOpenRequests(std::function<void(const std::string& target)> told) {
  machine().setTold(std::move(told));
}

}  // namespace gareum::platform
