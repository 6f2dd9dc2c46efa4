// The shell's real services on this machine: Caps Lock, the switch-key event tap, keep-awake, the
// input-source lock, the system's text replacements and the settings window.
#include "input/candidate_panel.h"
#include "input/focused_field.h"
#include "input/switch_gestures.h"
#include "platform/key_path.h"
#include "platform/power.h"
#include "shell/keep_awake.h"
#include "shell/shell.h"
#include "shell/shell_settings.h"
#include "shell/source_lock.h"
#include "shell/switch_key_tap.h"
#include "shell/text_replacement.h"

namespace gareum::app {
namespace {

// Holds no state of its own: every instance drives the one shared monitor, so a later start
// replaces the handlers an earlier one set.
class SystemCapsLock final : public CapsLockService {
 public:
  bool isOn() override { return CapsLock::isOn(); }
  void set(bool on) override { CapsLock::set(on); }
  bool start(Press onPress, Release onRelease) override {
    CapsLockMonitor& monitor = CapsLockMonitor::shared();
    monitor.onPress = std::move(onPress);
    monitor.onRelease = std::move(onRelease);
    return monitor.start();
  }
  void stop() override { CapsLockMonitor::shared().stop(); }
};

class SystemSwitchTap final : public SwitchKeyTapService {
 public:
  // The callbacks are set before the tap starts because SwitchKeyTap::start copies
  // prepareTypingAssist into the context its thread uses. If the tap already runs, start returns
  // true without a new context: the new onSwitch and onTypingAssist take effect, since they are
  // looked up on the tap object at each call, but a changed prepareTypingAssist would wait for a
  // stop and another start.
  bool start(Switch onSwitch, TypingAssist onTypingAssist) override {
    SwitchKeyTap& tap = SwitchKeyTap::shared();
    tap.onSwitch = std::move(onSwitch);
    tap.onTypingAssist = std::move(onTypingAssist);
    tap.prepareTypingAssist = [](std::int32_t pid) { return FieldInspector::prepareTypingAssist(pid); };
    return tap.start();
  }
  // The callbacks stay set on the shared tap; stopping only gives up its port, and the next start
  // makes a new port and context.
  void stop() override { SwitchKeyTap::shared().stop(); }
};

class SystemKeepAwake final : public KeepAwakeService {
 public:
  GAREUM_KEY_PATH void userKey() override { keepAwake_->userKey(); }
  bool armed() override { return keepAwake_->armed(); }
  void toggle() override { keepAwake_->toggle(); }
  bool permitted() override { return KeepAwake::permitted(); }
  void requestAccess() override { platform::power().requestPostEventAccess(); }

 private:
  // Made together with this service, so Shell::log() must be usable by then. The core is looked up
  // only when a correction is reported, so it may come later.
  std::shared_ptr<KeepAwake> keepAwake_ = KeepAwake::make(Shell::log(), [](const std::string& name) {
    Shell::core()->diagnostics.correction(name);
  });
};

class SystemSourceLock final : public SourceLockService {
 public:
  void update() override { lock()->update(); }
  void clientActivated() override { lock()->clientActivated(); }
  // Passes on a string of its own, so the caller's view need not outlive the call.
  void verifyLater(std::string_view via) override { lock()->verifyLater(std::string(via)); }

 private:
  // Made on first use, once the shell's logger and panel can be reached.
  const std::shared_ptr<SourceLock>& lock() {
    // The check is unsynchronised, so the three calls above must come from one thread.
    if (!lock_) {
      // Shell::sourceLockReports fills in the reports that go to the core and leaves showStatus to
      // be set here, where the candidate panel is known. All of them are in place before the lock
      // is made and takes them over.
      SourceLock::Reports reports = Shell::sourceLockReports();
      reports.showStatus = [](const std::string& title, const std::string& detail, double seconds) {
        CandidatePanel::shared()->showStatus(title, detail, seconds);
      };
      lock_ = SourceLock::make(Shell::log(), std::move(reports));
    }
    return lock_;
  }
  std::shared_ptr<SourceLock> lock_;
};

class SystemTextReplacement final : public TextReplacementService {
 public:
  // The list is read and its table built before the first word needs them.
  SystemTextReplacement() { platform::mainQueue().globalQueue().async(replacements_.preparation()); }

  std::vector<ReplacementMatch> matches(const std::u16string& text) override {
    return replacements_.matches(text);
  }
  std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text) override {
    return replacements_.matchesAtEnd(text);
  }
  std::shared_ptr<const std::vector<std::string>> shortcuts() override {
    return replacements_.sharedShortcuts();
  }

 private:
  // Initialised before the constructor's body runs, so the table exists as an object when its
  // preparation is queued from there.
  TextReplacement replacements_{TextReplacement::buildTable};
};

}  // namespace

// Each report fetches the core when it is called instead of capturing it. The set can thus be put
// together before the core exists, but no report may fire until it does.
SourceLock::Reports Shell::sourceLockReports() {
  SourceLock::Reports reports;
  reports.secure = [](const std::string& holder, const std::string& app) {
    core()->sourceSecure(holder, app);
  };
  reports.left = [](const std::string& to, const std::string& app) { core()->sourceLeft(to, app); };
  reports.restored = [](const std::string& reason, const std::string& from, const std::string& app) {
    core()->sourceRestored(reason, from, app);
  };
  reports.secureNoticed = [](SourceLockRule::HoldNotice notice, const std::string& holder,
                             const std::string& app) { core()->sourceSecureNoticed(notice, holder, app); };
  reports.restoreChecked = [](SourceLockRule::Outcome outcome, const std::string& reason,
                              const std::optional<std::string>& holder, const std::string& app) {
    core()->sourceRestoreChecked(outcome, reason, holder, app);
  };
  return reports;
}

// Building the parts already has effects: the text replacement queues the reading of its list, and
// keep-awake is made with the shell's logger. The Caps Lock monitor and the switch tap are not
// started here, and the source lock waits for its first call.
ShellParts ShellParts::system() {
  ShellParts parts;
  parts.capsLock = std::make_shared<SystemCapsLock>();
  parts.switchTap = std::make_shared<SystemSwitchTap>();
  parts.keepAwake = std::make_shared<SystemKeepAwake>();
  parts.sourceLock = std::make_shared<SystemSourceLock>();
  parts.replacements = std::make_shared<SystemTextReplacement>();
  // This is the plain window service; serveOnTerminal later wraps it in one that also shows each
  // opened window on the terminal.
  parts.windows = ShellSettings::windows();
  return parts;
}

}  // namespace gareum::app
