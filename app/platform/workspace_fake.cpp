// The scripted workspace.
#include "platform/workspace_fake.h"

#include <algorithm>

namespace gareum::platform {

// Answers workspace queries from values the test sets, each read and written under one mutex and
// handed out as copies. Constructing the object installs it for workspace(), and the destructor
// puts back the one it replaced, so nested fakes must be destroyed in reverse order.
FakeWorkspace::FakeWorkspace() : replaced_(installWorkspace(this)) {}

FakeWorkspace::~FakeWorkspace() {
  // Runs before the members are destroyed, so the fake is no longer installed by the time they go.
  installWorkspace(replaced_);
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
  std::lock_guard lock(mutex_);
  // front_ holds only a process id and is looked up on every call. An id that is not running gives
  // none, until launch() adds that application.
  for (const RunningApplication& application : running_)
    if (front_ && application.processIdentifier == *front_)
      return application;
  return std::nullopt;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications() {
  std::lock_guard lock(mutex_);
  return running_;
}

std::optional<std::filesystem::path> FakeWorkspace::urlForApplication(std::string_view bundleIdentifier) {
  std::lock_guard lock(mutex_);
  // The map is keyed by std::string, so the view is copied for the search.
  auto found = installed_.find(std::string(bundleIdentifier));
  if (found == installed_.end())
    return std::nullopt;
  return found->second;
}

bool FakeWorkspace::openURL(std::string_view url) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer, so a refused request is listed too.
  requests_.emplace_back(url);
  return accept_;
}

bool FakeWorkspace::openFile(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  requests_.push_back(path.string());
  return accept_;
}

std::vector<std::string> FakeWorkspace::openRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeWorkspace::secureEventInput() {
  std::lock_guard lock(mutex_);
  return secure_.has_value();
}

std::optional<std::int32_t> FakeWorkspace::secureInputProcess() {
  std::lock_guard lock(mutex_);
  // Input can be secure while its holder is unknown: after setSecureInput(0), secureEventInput()
  // is true and this gives none. Negative ids are treated the same way.
  if (!secure_ || *secure_ <= 0)
    return std::nullopt;
  return secure_;
}

bool FakeWorkspace::voiceOverEnabled() {
  std::lock_guard lock(mutex_);
  return voice_over_;
}

std::vector<Screen> FakeWorkspace::screens() {
  std::lock_guard lock(mutex_);
  return screens_;
}

std::optional<Screen> FakeWorkspace::mainScreen() {
  std::lock_guard lock(mutex_);
  // setScreens() leaves main_ alone, so the index may lie past the end of a shorter list; the
  // answer is then none until enough screens are set again.
  if (!main_ || *main_ >= screens_.size())
    return std::nullopt;
  return screens_[*main_];
}

ScreenPoint FakeWorkspace::mouseLocation() {
  std::lock_guard lock(mutex_);
  return mouse_;
}

std::optional<std::string> FakeWorkspace::processName(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  auto found = names_.find(pid);
  // An id that was never set and one set to no name give the same answer.
  return found == names_.end() ? std::nullopt : found->second;
}

void FakeWorkspace::launch(RunningApplication application, bool front) {
  std::lock_guard lock(mutex_);
  std::int32_t pid = application.processIdentifier;
  // A relaunched id moves to the end of the list with its new details. If it was in front it stays
  // there, even when `front` is false.
  std::erase_if(running_, [&](const RunningApplication& other) { return other.processIdentifier == pid; });
  running_.push_back(std::move(application));
  if (front)
    front_ = pid;
}

void FakeWorkspace::terminate(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  std::erase_if(running_, [&](const RunningApplication& other) { return other.processIdentifier == pid; });
  // Ending the front application leaves none in front; no other takes its place.
  if (front_ == pid)
    front_.reset();
}

void FakeWorkspace::activate(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  // The id is not checked against the running applications.
  front_ = pid == 0 ? std::nullopt : std::optional<std::int32_t>(pid);
}

void FakeWorkspace::setInstalled(std::string bundleIdentifier, std::filesystem::path location) {
  std::lock_guard lock(mutex_);
  installed_[std::move(bundleIdentifier)] = std::move(location);
}

void FakeWorkspace::acceptOpenRequests(bool accept) {
  std::lock_guard lock(mutex_);
  accept_ = accept;
}

void FakeWorkspace::setSecureInput(std::optional<std::int32_t> pid) {
  std::lock_guard lock(mutex_);
  secure_ = pid;
}

void FakeWorkspace::setVoiceOver(bool on) {
  std::lock_guard lock(mutex_);
  voice_over_ = on;
}

void FakeWorkspace::setScreens(std::vector<Screen> screens) {
  std::lock_guard lock(mutex_);
  screens_ = std::move(screens);
}

void FakeWorkspace::setMainScreen(std::optional<std::size_t> index) {
  std::lock_guard lock(mutex_);
  main_ = index;
}

void FakeWorkspace::setMouseLocation(ScreenPoint point) {
  std::lock_guard lock(mutex_);
  mouse_ = point;
}

void FakeWorkspace::setProcessName(std::int32_t pid, std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  names_[pid] = std::move(name);
}

}  // namespace gareum::platform
