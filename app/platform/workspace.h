// The workspace: the application in front and the running applications, opening addresses and files,
// the secure-input session flag and its holder, VoiceOver, the screens and the mouse pointer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_range.h"

namespace gareum::platform {

struct RunningApplication {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::filesystem::path> bundleURL;  // the bundle folder
  std::optional<std::string> localizedName;
  bool operator==(const RunningApplication&) const = default;
};

// One display: its whole frame and the part windows may use (without the menu bar and the Dock), in
// global screen coordinates.
struct Screen {
  ScreenRect frame;
  ScreenRect visibleFrame;
  bool operator==(const Screen&) const = default;
};

class Workspace {
 public:
  virtual ~Workspace() = default;

  // The application that receives key events; none when there is none.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  virtual std::vector<RunningApplication> runningApplications() = 0;
  // Where the application with this bundle identifier is installed; none when unknown.
  virtual std::optional<std::filesystem::path> urlForApplication(std::string_view bundleIdentifier) = 0;
  // Asks for `url` (an address or a System Settings pane) or the file at `path` to be opened; the answer
  // is whether the request was taken. Every request is kept in openRequests(), oldest first.
  virtual bool openURL(std::string_view url) = 0;
  virtual bool openFile(const std::filesystem::path& path) = 0;
  virtual std::vector<std::string> openRequests() const = 0;

  // Whether some process holds secure event input (a password field), and which one; none when off or
  // unknown.
  virtual bool secureEventInput() = 0;
  virtual std::optional<std::int32_t> secureInputProcess() = 0;
  virtual bool voiceOverEnabled() = 0;

  // The displays in the system's order; the first holds the menu bar.
  virtual std::vector<Screen> screens() = 0;
  // The display with the key window; none when there is no display.
  virtual std::optional<Screen> mainScreen() = 0;
  virtual ScreenPoint mouseLocation() = 0;
  // The kernel's name of a process; none when it cannot be read.
  virtual std::optional<std::string> processName(std::int32_t pid) = 0;

  // Helpers over the above.
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier);
  std::optional<RunningApplication> runningApplication(std::int32_t pid);
};

Workspace& workspace();
// Installs `workspace`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
Workspace* installWorkspace(Workspace* workspace);

// What a host tells this machine's workspace: the terminal host is the application in front while it
// runs, and its terminal is the screen.
void setHostFrontmostApplication(std::optional<RunningApplication> application);
void setHostScreens(std::vector<Screen> screens);
// This machine opens nothing it is asked to open: each request (the address or the file's path) is told
// to `told`, the host that says what would have opened, on the thread that asked; nullptr tells none.
void setHostOpenRequests(std::function<void(const std::string& target)> told);

// The screen this machine reports until a host sets its own: 1440 × 900 points with a 25-point menu bar.
Screen defaultScreen();

}  // namespace gareum::platform
