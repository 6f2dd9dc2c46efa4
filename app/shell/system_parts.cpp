// The shell's real services on this machine: the switch-key event tap, keep-awake, the input-source
// lock and the settings window.
#include "input/candidate_panel.h"
#include "input/field_inspector.h"
#include "shell/keep_awake.h"
#include "shell/shell.h"
#include "shell/shell_settings.h"
#include "shell/source_lock.h"
#include "shell/switch_key_tap.h"

namespace gareum::app {
namespace {

class SystemSwitchTap final : public SwitchKeyTapService {
 public:
  bool start(Switch onSwitch, TypingAssist onTypingAssist) override {
    SwitchKeyTap& tap = SwitchKeyTap::shared();
    tap.onSwitch = std::move(onSwitch);
    tap.onTypingAssist = std::move(onTypingAssist);
    tap.prepareTypingAssist = [](std::int32_t pid) { return FieldInspector::prepareTypingAssist(pid); };
    return tap.start();
  }
  void stop() override { SwitchKeyTap::shared().stop(); }
};

class SystemKeepAwake final : public KeepAwakeService {
 public:
  void userKey() override { keepAwake_->userKey(); }
  bool permitted() override { return KeepAwake::permitted(); }

 private:
  std::shared_ptr<KeepAwake> keepAwake_ = KeepAwake::make(Shell::log(), [](const std::string& name) {
    Shell::core()->diagnostics.correction(name);
  });
};

class SystemSourceLock final : public SourceLockService {
 public:
  void update() override { lock()->update(); }
  void clientActivated() override { lock()->clientActivated(); }
  void verifyLater(std::string_view via) override { lock()->verifyLater(std::string(via)); }

 private:
  // Made on first use, once the shell's logger and panel can be reached.
  const std::shared_ptr<SourceLock>& lock() {
    if (!lock_) {
      SourceLock::Reports reports;
      reports.secure = [](const std::string&, const std::string&) {};
      reports.left = [](const std::string&, const std::string&) {};
      reports.restored = [](const std::string&, const std::string&, const std::string&) {};
      reports.secureNoticed = [](SourceLockRule::HoldNotice, const std::string&, const std::string&) {};
      reports.restoreChecked = [](SourceLockRule::Outcome, const std::string&,
                                  const std::optional<std::string>&, const std::string&) {};
      reports.showStatus = [](const std::string& title, const std::string& detail, double seconds) {
        CandidatePanel::shared()->showStatus(title, detail, seconds);
      };
      lock_ = SourceLock::make(Shell::log(), std::move(reports));
    }
    return lock_;
  }
  std::shared_ptr<SourceLock> lock_;
};

}  // namespace

ShellParts ShellParts::system() {
  ShellParts parts;
  parts.switchTap = std::make_shared<SystemSwitchTap>();
  parts.keepAwake = std::make_shared<SystemKeepAwake>();
  parts.sourceLock = std::make_shared<SystemSourceLock>();
  parts.windows = ShellSettings::windows();
  return parts;
}

}  // namespace gareum::app
