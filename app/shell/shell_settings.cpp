// The settings window's neighbours over Shell's members, and the shell's window hooks.
#include "shell/shell_settings.h"

#include <algorithm>
#include <vector>

#include "clients/personal_assist_panel.h"
#include "input/diagnostics.h"
#include "input/switch_gestures.h"
#include "platform/utf16.h"
#include "settings/input_style.h"
#include "settings/settings.h"
#include "settings_window/settings_sheets.h"
#include "settings_window/settings_window.h"
#include "shell/about.h"
#include "shell/ai_writing_providers.h"
#include "shell/keychain_item.h"
#include "shell/settings_adaptors.h"
#include "shell/shell.h"
#include "shell/shell_services.h"
#include "shell/text_replacement.h"
#include "writing/ai_writing.h"

namespace gareum::app {
namespace {

class ShellSync final : public SyncService {
 public:
  void run(std::string_view reason, std::function<void(const std::string&)> completion) override {
    Shell::sync().run(reason, std::move(completion));
  }
  void suspendForDictionaryChange(std::function<void()> ready) override {
    Shell::sync().suspendForDictionaryChange(std::move(ready));
  }
};

// The replacements the key-handling core applies, as the correction page previews them.
class ShellReplacements final : public TextReplacements {
 public:
  std::string status() override { return TextReplacement::status(); }
  std::size_t count() override { return TextReplacement::count(); }
  std::vector<Match> matches(std::string_view text) override {
    std::vector<Match> found;
    for (const ReplacementMatch& match : Shell::parts().replacements->matches(platform::toUTF16(text)))
      found.push_back({static_cast<std::size_t>(match.range.location),
                       static_cast<std::size_t>(match.range.length), platform::toUTF8(match.with)});
    return found;
  }
  void openSystemSettings() override { TextReplacement::openSystemSettings(); }
};

class ShellApp final : public AppServices {
 public:
  void showPersonalExpressions() override { PersonalAssistPanel::show(false, std::nullopt, nullptr); }
  void showLearning() override { Shell::showLearning(false); }
  std::string diagnosticsReport() override {
    return Diagnostics::report(Shell::core()->diagnostics.snapshot);
  }
  void resetDiagnostics() override { Shell::core()->diagnostics.reset(); }
  void saveDiagnostics() override { Shell::saveDiagnostics(); }
  About about() override {
    About lines = aboutLines(app::About::identity());
    if (std::optional<ui::Image> icon = app::About::icon(); icon && !icon->file.empty())
      lines.icon = icon->file;
    return lines;
  }
  void showAboutWindow() override { app::About::showWindow(); }
  bool publicReleases() override { return Updates::publicReleases; }
};

InputSideAdaptor::Core coreHooks() {
  return {
      .setMode = [](InputMode mode) { Shell::core()->setMode(mode, Shell::activeClient()); },
      .setKeyboard =
          [](KeyboardKind keyboard) { Shell::core()->setKeyboard(keyboard, Shell::activeClient()); },
      .capsMonitored = [] { return Shell::core()->capsMonitored; },
      .requestCapsAccess = [] { return CapsLockMonitor::requestAccess(); },
  };
}

// Made of the members Shell has when the window is configured; they live until Shell::reset().
struct Neighbours {
  explicit Neighbours(SettingsWindowServices& window) : window(window) {}

  SettingsWindowServices& window;
  ShellSettingsServices shell;
  InputSideAdaptor input{coreHooks()};
  ListsAdaptor lists{Shell::lists()};
  UserDictionaryAdaptor userDictionary{Shell::userDictionary()};
  ShellSync sync;
  DictionaryStorageAdaptor dictionary{Shell::dictionary(), Shell::lists(), Shell::storePath()};
  KeychainKeyStore keychain;
  AIWritingProviders ai{AIWriting::client()};
  PlatformWorkspaceAdaptor workspace;
  ShellReplacements replacements;
  ShellApp app;
  PageNeighbours pages{workspace, replacements, dictionary, app};

  std::unique_ptr<SettingsModel> model() {
    return std::make_unique<SettingsModel>(SettingsModel::Neighbours{shell, input, lists, userDictionary,
                                                                     sync, dictionary, keychain, ai, window});
  }
};

// Never destroyed: a window shown at exit still holds its model over these.
std::unique_ptr<Neighbours>& current() {
  static auto* held = new std::unique_ptr<Neighbours>;
  return *held;
}

// Never destroyed: its sheets' callbacks may outlive the shell's members.
SettingsSheets& sheets() {
  static auto* questions = new SettingsSheets;
  return *questions;
}

class SettingsWindows final : public ShellWindows {
 public:
  void showFirstRun() override { show(true, SettingsTab::switchKeys); }
  void showSettings(std::string_view tab) override {
    show(false, SettingsTab::fromRawValue(tab).value_or(SettingsTab::switchKeys));
  }
  void reloadSettings() override { sheets().reload(); }

 private:
  static void show(bool firstRun, SettingsTab tab) {
    if (!current())
      ShellSettings::configure(sheets());
    SettingsWindow::show(firstRun, tab);
  }
};

// The follow-up of each setting another process may change, in the order they run; a follow-up shared
// by several keys runs once.
using FollowUp = void (*)();

void switchTap() {
  Shell::updateSwitchTap();
}
void capsMonitor() {
  Shell::updateCapsMonitor();
}
void keyboard() {
  Shell::core()->setKeyboard(Settings::keyboard(), Shell::activeClient());
}
void sensitivity() {
  Settings::keepAppliedSensitivity(Shell::engine().setSensitivity(Settings::sensitivity()));
}
void semicolon() {
  Shell::engine().setSemicolonShortcut(Settings::semicolon());
}
void correction() {
  Shell::applyCorrection(Shell::engine());
}
// An emptied address drops the subscribed words; a new one waits for a download.
void dictionaryAddress() {
  if (Settings::dictionaryURL().empty())
    Shell::userDictionary().load(Shell::engine());
}
void adaptive() {
  Shell::engine().setAdaptiveEnabled(Settings::adaptive());
}
void deleteSyllable() {
  Shell::engine().setDeleteSyllable(Settings::deleteSyllable());
}
void msClusters() {
  Shell::engine().setMsClusters(Settings::msClusters());
}
void sourceLock() {
  Shell::parts().sourceLock->update();
}
void recording() {
  Shell::core()->updateRecording();
}

struct Follow {
  std::string_view key;
  FollowUp followUp;
};

constexpr Follow kFollows[] = {
    {"shiftSpace", switchTap},
    {"pairedBrackets", switchTap},
    {"bindings", switchTap},
    {"capsLock", capsMonitor},
    {"keyboard", keyboard},
    {"sensitivity", sensitivity},
    {"semicolon", semicolon},
    {"autocorrectLoanwords", correction},
    {"autocorrectOptional", correction},
    {"autocorrectEnglish", correction},
    {"lookback", correction},
    {"dictionaryURL", dictionaryAddress},
    {"adaptive", adaptive},
    {"deleteSyllable", deleteSyllable},
    {"msClusters", msClusters},
    {"lockSource", sourceLock},
    {"learningPaused", recording},
};

// A new switch kind goes to the engine with the automatic lock; the lock alone goes there too. Manual
// switching has no automatic mode: it turns into Korean, English staying English. A new kind of the
// automatic style enters the automatic mode; the lock alone leaves the live mode as it is.
void followStyle(bool kindChanged) {
  Engine& engine = Shell::engine();
  if (kindChanged) {
    Settings::migrateInputStyle();
    engine.setSwitchKind(Settings::switchKind());
  }
  engine.setAutoLock(Settings::autoLock());
  const bool manual = InputStyle::current() == InputStyle::manual;
  const InputMode mode = engine.mode();
  if (manual && mode == InputMode::auto_)
    Shell::core()->setMode(InputMode::korean, Shell::activeClient());
  else if (!manual && kindChanged && mode != InputMode::auto_)
    Shell::core()->setMode(InputMode::auto_, Shell::activeClient());
}

}  // namespace

void ShellSettings::applyOutside(const std::set<std::string, std::less<>>& keys) {
  if (keys.empty())
    return;
  std::vector<FollowUp> done;
  for (const Follow& follow : kFollows)
    if (keys.contains(follow.key) && std::find(done.begin(), done.end(), follow.followUp) == done.end()) {
      follow.followUp();
      done.push_back(follow.followUp);
    }
  const bool kindChanged = keys.contains("switchKind");
  if (kindChanged || keys.contains("autoLock"))
    followStyle(kindChanged);
  // A mode chosen elsewhere is entered as the window's mode picker enters it; with the automatic lock
  // on, or with the style just entering its mode, there is none to enter.
  if (keys.contains("mode") && !kindChanged && !Settings::autoLock() &&
      Settings::mode() != Shell::engine().mode())
    Shell::core()->setMode(Settings::mode(), Shell::activeClient());
  if (!guideShown())
    Shell::parts().windows->reloadSettings();
}

bool ShellSettings::guideShown() {
  const ui::Node* window = SettingsWindow::window();
  return SettingsWindow::setup() != nullptr && window != nullptr && window->window().shown;
}

void ShellSettings::configure(SettingsWindowServices& window) {
  // The window's content goes before the neighbours its model was made over.
  SettingsWindow::reset();
  current() = std::make_unique<Neighbours>(window);
  Neighbours* neighbours = current().get();
  SettingsWindow::configure({[neighbours] { return neighbours->model(); }, &neighbours->pages});
}

std::shared_ptr<ShellWindows> ShellSettings::windows() {
  return std::make_shared<SettingsWindows>();
}

}  // namespace gareum::app
