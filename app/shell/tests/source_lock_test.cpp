// The input-source lock on virtual time: restoring a layout, the retry window, failed selections, the
// follow-up, another input method, and the wait for secure input with its notices and slower polling.
#include "shell/source_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/mode_id.h"
#include "platform/defaults_fake.h"
#include "platform/input_sources_fake.h"
#include "platform/logger_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/power_fake.h"
#include "platform/workspace_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

using platform::LogLevel;
using Strings = std::vector<std::string>;

// Runs a SourceLock against fake input sources, workspace, power, settings and log, and checks
// which source ends up selected and what was reported. update() starts or stops the lock according
// to the setting; after that it reacts to selection notices, wake-ups and explicit verify calls. A
// keyboard layout is replaced by a Gareum mode, another input method is left alone, and secure
// input makes the lock wait and poll. All delays run on the fake queue, so each test is a timeline
// that can be added up from its advance() calls.
const std::string kABC = "com.apple.keylayout.ABC";
const std::string kOther = "com.example.inputmethod.Other";
const std::string kKorean = ModeID::id(InputMode::korean);
const std::string kAuto = ModeID::id(InputMode::auto_);

class Lock : public ::testing::Test {
 protected:
  // replaceDefaults returns the store that was in use; it is kept and put back by the destructor,
  // so settings changed in one test do not reach the next.
  Lock() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {
    const std::string layout(platform::source_type::keyboardLayout),
        mode(platform::source_type::keyboardInputMode);
    sources_.install({kABC, "", layout, "ABC", true, true, false});
    sources_.install({kOther, "com.example.inputmethod", mode, "Other", true, true, false});
    for (InputMode each : ModeID::all)
      sources_.install({ModeID::id(each), std::string(ModeID::base), mode, "Gareum", true, true, false});
    // The tests begin on one of our own modes, so a later move to a layout is a real change of
    // source.
    sources_.select(kKorean);
    workspace_.launch({10, std::string("com.example.editor"), std::nullopt, std::string("Editor")});
    // Launched behind the editor, which stays in front; reports therefore name com.example.editor
    // until a test activates process 20.
    workspace_.launch({20, std::string("com.example.vault"), std::nullopt, std::string("Vault")}, false);
    // Delivers the notices caused by the set-up itself before any test starts its lock.
    queue_.runUntilIdle();
  }
  ~Lock() override {
    // The lock goes first, while the fakes and the replaced settings it works with are still in
    // place.
    lock_.reset();
    Settings::replaceDefaults(replaced_);
  }

  // Selects `id` as a keyboard shortcut would, and lets the notice arrive.
  void choose(const std::string& id) {
    sources_.select(id);
    // Delivers the queued notice without moving the clock forward, so timelines count advance()
    // alone.
    queue_.runUntilIdle();
  }
  std::string current() { return platform::inputSources().currentKeyboardSource()->id; }
  Strings notices() { return log_.messages(LogLevel::default_); }

  platform::FakeMainQueue queue_;
  std::shared_ptr<platform::Defaults> replaced_;
  platform::FakeInputSources sources_;
  platform::FakeWorkspace workspace_;
  platform::FakePower power_;
  platform::FakeLogSink log_;
  Strings reported_;
  Strings shown_;
  // Declared last, so it is built after the fakes and the vectors its closures write to. It does
  // not act on the source until a test calls update().
  std::shared_ptr<SourceLock> lock_ = SourceLock::make(
      platform::Logger("org.gareum.inputmethod.Gareum", "shell"),
      SourceLock::Reports{
          [this](const std::string& holder, const std::string& app) {
            reported_.push_back("secure " + holder + " " + app);
          },
          [this](const std::string& to, const std::string& app) {
            reported_.push_back("left " + to + " " + app);
          },
          [this](const std::string& reason, const std::string& from, const std::string& app) {
            reported_.push_back("restored " + reason + " " + from + " " + app);
          },
          [this](SourceLockRule::HoldNotice notice, const std::string& holder, const std::string& app) {
            reported_.push_back("noticed " + std::string(SourceLockRule::rawValue(notice)) + " " + holder +
                                " " + app);
          },
          [this](SourceLockRule::Outcome outcome,
                 const std::string& reason,
                 const std::optional<std::string>& holder,
                 const std::string& app) {
            // The holder is optional in a follow-up; "none" stands for a check made without secure
            // input.
            reported_.push_back("checked " + std::string(SourceLockRule::rawValue(outcome)) + " " + reason +
                                " " + holder.value_or("none") + " " + app);
          },
          [this](const std::string& title, const std::string&, double seconds) {
            // Records the title and the whole seconds of the display time; the second text is left
            // out.
            shown_.push_back(title + " " + std::to_string(static_cast<int>(seconds)));
          }});
};

// The lock selects kAuto although kKorean was selected before the layout, so it does not simply
// put the previous source back. Two seconds after each restore a follow-up checks it, and the
// three parts lead to its three results: silent, unanswered and lost.
TEST_F(Lock, RestoresALayoutAndFollowsUp) {
  lock_->update();
  EXPECT_TRUE(lock_->running());
  EXPECT_EQ(power_.activities(), Strings{"input source lock"});

  choose(kABC);
  EXPECT_EQ(current(), kAuto);
  EXPECT_EQ(reported_, Strings{"restored notification " + kABC + " com.example.editor"});
  EXPECT_EQ(notices(),
            Strings{"input source lock (notification): back from " + kABC + " in com.example.editor"});

  // A text field that became active after the selection: the follow-up says nothing.
  queue_.advance(1);
  // Arrives 1 s after the restore, inside the 2 s before the follow-up, and counts as the answer
  // to it.
  lock_->clientActivated();
  queue_.advance(1);
  EXPECT_EQ(reported_.size(), 1u);
  EXPECT_EQ(notices().size(), 1u);

  // No activation: unanswered.
  queue_.advance(1);
  choose(kABC);
  queue_.advance(2);
  EXPECT_EQ(reported_.back(), "checked unanswered notification none com.example.editor");
  EXPECT_EQ(notices().back(),
            "input source lock (notification): restore unanswered after 2s in com.example.editor"
            " · secure input off · selectable true");

  // Our source lost again before the follow-up: lost. The lock is not running now, so it stays lost.
  queue_.advance(1);
  choose(kABC);
  queue_.advance(1);
  Settings::setLockSource(false);
  // Stops the lock and ends its power activity, but the follow-up already scheduled stays due.
  // Switching the setting back on without another update() leaves the lock stopped, so the layout
  // chosen next is not replaced.
  lock_->update();
  EXPECT_TRUE(power_.activities().empty());
  Settings::setLockSource(true);  // the follow-up reads the setting when it runs
  choose(kOther);
  choose(kABC);
  queue_.advance(1);
  EXPECT_EQ(reported_.back(), "checked lost notification none com.example.editor");
}

TEST_F(Lock, SelectionsWithin300msWaitForOneRetry) {
  lock_->update();
  choose(kABC);
  EXPECT_EQ(current(), kAuto);
  queue_.advance(0.1);
  // The lock selected kAuto at 0 s, and this loss at 0.1 s falls inside the 300 ms window, so it
  // waits instead of fighting over the source. The retry is timed from the lock's selection, not
  // from the loss: at 0.34 s the layout is still there, at 0.36 s it is gone.
  choose(kABC);
  EXPECT_EQ(current(), kABC);
  EXPECT_TRUE(lock_->retryPending());
  queue_.advance(0.1);
  choose(kABC);  // a retry is already waiting
  queue_.advance(0.14);
  EXPECT_EQ(current(), kABC);
  queue_.advance(0.02);  // past 0.35 s after the selection
  EXPECT_EQ(current(), kAuto);
  EXPECT_FALSE(lock_->retryPending());
  EXPECT_EQ(notices().back(), "input source lock (retry): back from " + kABC + " in com.example.editor");
}

TEST_F(Lock, FailedSelectionIsRetriedOnce) {
  // Chosen before the lock runs, so the layout stays until update() looks at the source, with the
  // reason "start".
  choose(kABC);
  // Makes each selection fail from here on with status -50, the number that shows up in the log
  // lines.
  sources_.setStatus(platform::FakeInputSources::Operation::select, platform::source_status::parameterError);
  lock_->update();
  EXPECT_EQ(log_.messages(LogLevel::error),
            Strings{"input source lock (start): selecting failed, status -50"});
  // The single retry comes within a second and fails as well. The five seconds after it add no
  // third line, so a lasting failure does not turn into a loop.
  queue_.advance(1);
  EXPECT_EQ(log_.messages(LogLevel::error).back(),
            "input source lock (failed-retry): selecting failed, status -50");
  queue_.advance(5);
  EXPECT_EQ(log_.messages(LogLevel::error).size(), 2u);
  EXPECT_FALSE(lock_->retryPending());

  // No mode enabled and selectable: one error line naming the remedy, once in the run however often
  // the lock looks again; nothing selected.
  sources_.setStatus(platform::FakeInputSources::Operation::select, platform::source_status::ok);
  // Selecting would work again by now, so having no mode to select is the one thing left that can
  // fail. Of the three looks that follow, the first one, "wake", gives the line its reason.
  for (InputMode each : ModeID::all)
    platform::inputSources().disable(ModeID::id(each));
  lock_->verify("wake");
  lock_->verifyLater("activate");
  queue_.advance(1);
  lock_->verify("notification");
  EXPECT_EQ(
      log_.messages(LogLevel::error),
      (Strings{"input source lock (start): selecting failed, status -50",
               "input source lock (failed-retry): selecting failed, status -50",
               "input source lock (wake): no selectable Gareum mode is enabled; run Gareum --register to "
               "enable it"}));
  EXPECT_EQ(current(), kABC);
}

TEST_F(Lock, AnotherInputMethodIsLeftAloneAndReportedOnce) {
  lock_->update();
  choose(kOther);
  // A second look at the same foreign source; it must not report it again.
  lock_->verify("activate");
  EXPECT_EQ(current(), kOther);
  EXPECT_EQ(reported_, Strings{"left " + kOther + " com.example.editor"});
  EXPECT_EQ(notices(),
            Strings{"input source lock (notification): another input method selected, left alone: " + kOther +
                    " in com.example.editor"});
  // Going back to our own source ends that visit, so the next change to the other input method is
  // reported as a new one.
  choose(kKorean);
  choose(kOther);
  EXPECT_EQ(reported_.size(), 2u);
}

TEST_F(Lock, NoticesAndWakeUpsVerifyLater) {
  lock_->update();
  // The layout changed without a notice (asleep); the wake notice verifies 1 s later.
  Settings::setLockSource(false);
  // The running lock sees the notice but leaves the layout alone while the setting is off. That
  // imitates a change it missed, because the setting is read at each check and not just in
  // update().
  choose(kABC);
  Settings::setLockSource(true);
  platform::workspaceNotificationCenter().post(platform::notice::didWake);
  queue_.advance(0.9);
  EXPECT_EQ(current(), kABC);
  queue_.advance(0.1);
  EXPECT_EQ(current(), kAuto);
  EXPECT_EQ(notices().back(), "input source lock (wake): back from " + kABC + " in com.example.editor");

  // Activations in quick succession verify once, 0.5 s after the last.
  Settings::setLockSource(false);
  // Moves past the retry window and the follow-up of the restore above, so neither can affect the
  // timing below.
  queue_.advance(5);
  choose(kABC);
  Settings::setLockSource(true);
  lock_->verifyLater("activate");
  queue_.advance(0.4);
  // Starts the wait again: the first request would have run at 0.5 s, but now the check is due at
  // 0.9 s. At 0.8 s the layout is still selected, which shows that the earlier timer is gone.
  lock_->verifyLater("activate");
  queue_.advance(0.4);
  EXPECT_EQ(current(), kABC);
  queue_.advance(0.1);
  EXPECT_EQ(current(), kAuto);
  EXPECT_EQ(notices().back(), "input source lock (activate): back from " + kABC + " in com.example.editor");
}

// While another process holds secure input the lock does not touch the source, and it looks again
// each second. The wait is reported once, each kind of notice is shown once, and the lock restores
// the source when the wait ends.
TEST_F(Lock, WaitsForSecureInputWithNotices) {
  workspace_.setSecureInput(20);
  lock_->update();
  choose(kABC);
  EXPECT_EQ(current(), kABC);
  EXPECT_TRUE(lock_->securePolling());
  EXPECT_EQ(reported_, Strings{"secure com.example.vault com.example.editor"});
  EXPECT_EQ(notices().back(),
            "input source lock (notification): secure input held by com.example.vault in "
            "com.example.editor, waiting for it to end");

  // Another application is in front while the vault keeps secure input: away, said once for it.
  queue_.advance(2);
  EXPECT_EQ(reported_.back(), "noticed away com.example.vault com.example.editor");
  EXPECT_EQ(shown_, Strings{"보안 입력 중(Vault) — 한글 입력이 꺼졌습니다 4"});
  queue_.advance(5);
  EXPECT_EQ(shown_.size(), 1u);

  // The holder in front for 20 s: stuck, once.
  workspace_.activate(20);
  // Brings the wait to 20 s, the vault having come to the front at 7 s. The report now names the
  // vault both as holder and as the application in front, and the title shown leaves its name out.
  queue_.advance(13);
  EXPECT_EQ(reported_.back(), "noticed stuck com.example.vault com.example.vault");
  EXPECT_EQ(shown_.back(), "보안 입력 중 — 한글 입력이 꺼져 있습니다 4");
  queue_.advance(30);
  EXPECT_EQ(shown_.size(), 2u);

  // Secure input ends: the poll stops and the lock verifies once more.
  workspace_.setSecureInput(std::nullopt);
  // The steps add up to 2 + 5 + 13 + 30 + 1 = 51 s, the length given in the log line below.
  queue_.advance(1);
  EXPECT_FALSE(lock_->securePolling());
  EXPECT_EQ(current(), kAuto);
  const Strings lines = notices();
  ASSERT_GE(lines.size(), 2u);
  // The end of secure input is logged first and the restore after it, so the two lines are checked
  // from the back.
  EXPECT_EQ(lines[lines.size() - 2],
            "input source lock: secure input held by com.example.vault ended after 51s in "
            "com.example.vault");
  EXPECT_EQ(lines.back(), "input source lock (secure-end): back from " + kABC + " in com.example.vault");
}

// For two minutes the lock looks each second, then at every fifth tick. Secure input ends just
// after tick 120 here, so the lock notices it 5 s later: the slower pace trades a short delay for
// less work in a long wait.
TEST_F(Lock, SecurePollSlowsDownAfterTwoMinutes) {
  workspace_.setSecureInput(20);
  lock_->update();
  choose(kABC);
  queue_.advance(120);
  workspace_.setSecureInput(std::nullopt);
  // Ticks 121 to 124 do nothing; tick 125 sees the end.
  queue_.advance(4);
  EXPECT_TRUE(lock_->securePolling());
  queue_.advance(1);
  EXPECT_FALSE(lock_->securePolling());
  EXPECT_EQ(current(), kAuto);
}

TEST_F(Lock, SwitchedOffWhileWaitingStopsThePoll) {
  workspace_.setSecureInput(20);
  lock_->update();
  choose(kABC);
  ASSERT_TRUE(lock_->securePolling());
  Settings::setLockSource(false);
  // Has to cancel the poll as well as stop the lock. The count of pending timers shows that no
  // poll, retry or follow-up is left to run later.
  lock_->update();
  EXPECT_FALSE(lock_->running());
  EXPECT_FALSE(lock_->securePolling());
  EXPECT_EQ(queue_.pendingTimers(), 0u);
}

// The name is looked up in steps: the bundle identifier of a running application, then the process
// name, then the plain word "pid". Process 77 was not launched in the fake workspace, so it has no
// bundle identifier and shows the last two steps.
TEST_F(Lock, SecureInputHolderNames) {
  EXPECT_EQ(SecureInput::holder(), std::nullopt);
  workspace_.setSecureInput(20);
  EXPECT_EQ(SecureInput::holder(), "com.example.vault");
  workspace_.setSecureInput(77);
  workspace_.setProcessName(77, std::string("sudo"));
  EXPECT_EQ(SecureInput::holder(), "sudo");
  workspace_.setProcessName(77, std::nullopt);
  EXPECT_EQ(SecureInput::holder(), "pid");
  // Gives the same empty result as secure input being off, so an empty holder alone does not tell
  // the two apart.
  workspace_.setSecureInput(0);  // on, holder unknown
  EXPECT_EQ(SecureInput::holder(), std::nullopt);

  // Display names follow their own rule: the login window gets a fixed text, a running application
  // its own name, and an identifier that is not running is shown as it is.
  EXPECT_EQ(SecureInput::displayName(std::string(SourceLockRule::loginWindow)), "잠금 화면");
  EXPECT_EQ(SecureInput::displayName("com.example.vault"), "Vault");
  EXPECT_EQ(SecureInput::displayName("com.example.gone"), "com.example.gone");
}

}  // namespace
}  // namespace gareum::app
