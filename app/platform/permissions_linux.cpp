// Privacy checks on Linux, read from what the process may open: input, video and sound devices,
// and the display server.
#include <glob.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/installed.h"
#include "platform/permissions.h"
#include "platform/process_info.h"

namespace gareum::platform {

namespace {

std::vector<std::string> devices(const char* pattern) {
  std::vector<std::string> paths;
  glob_t found{};
  if (glob(pattern, 0, nullptr, &found) == 0)
    for (std::size_t index = 0; index < found.gl_pathc; ++index)
      paths.emplace_back(found.gl_pathv[index]);
  globfree(&found);
  return paths;
}

// Whether any device of the pattern opens the given way: none when there is no such device.
std::optional<bool> anyAccessible(const char* pattern, int mode) {
  std::vector<std::string> paths = devices(pattern);
  if (paths.empty())
    return std::nullopt;
  for (const std::string& path : paths)
    if (access(path.c_str(), mode) == 0)
      return true;
  return false;
}

class LinuxPrivacyChecks final : public PrivacyChecks {
 public:
  // The documents the input method reads are the terminal host's own: nothing stands between.
  bool accessibilityTrusted() const override { return true; }

  long listenEventAccess() const override {
    std::optional<bool> readable = anyAccessible("/dev/input/event*", R_OK);
    if (!readable)
      return listenUnknown;
    return *readable ? listenGranted : listenDenied;
  }

  // An X11 display lets every client read the screen; Wayland and no display do not.
  bool screenCaptureAllowed() const override {
    const ProcessInfo& info = processInfo();
    return info.environment("DISPLAY").has_value() && !info.environment("WAYLAND_DISPLAY").has_value();
  }

  // Without a device nothing can be told (-1, neither of the four answers).
  long captureAuthorization(Media media) const override {
    const char* pattern = media == Media::video ? "/dev/video*" : "/dev/snd/pcmC*D*c";
    std::optional<bool> usable = anyAccessible(pattern, R_OK | W_OK);
    if (!usable)
      return -1;
    return *usable ? authorized : denied;
  }
};

LinuxPrivacyChecks linux_checks;
PrivacyChecks& machinePrivacyChecks() {
  return linux_checks;
}
Installed<PrivacyChecks> slot(&machinePrivacyChecks);

}  // namespace

PrivacyChecks& privacyChecks() {
  return slot.get();
}

PrivacyChecks* installPrivacyChecks(PrivacyChecks* checks) {
  return slot.install(checks);
}

}  // namespace gareum::platform
