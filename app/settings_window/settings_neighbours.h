// What the settings model asks of the rest of the application, one protocol per role; the composition
// root hands the model the real ones, tests their stand-ins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "input/input_sources.h"
#include "platform/keychain.h"
#include "platform/main_queue.h"
#include "settings/input_style.h"
#include "ui/window.h"

namespace gareum::app {

// The application shell: the one engine, the save queue and the services that follow a setting.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // The process's one engine, created and configured from the settings on first use.
  virtual Engine& engine() = 0;
  // The serial save queue; the model runs the engine's save and reload on it synchronously.
  virtual platform::Queue& saveQueue() = 0;
  // Saves on the save queue soon, then schedules a sync.
  virtual void saveSoon() = 0;
  // Starts or stops the switch-key event tap as the stored settings ask.
  virtual void updateSwitchTap() = 0;
  // Starts or stops the Caps Lock watch and records the outcome in the key-handling core.
  virtual void updateCapsMonitor() = 0;
  // Pushes the stored correction groups and look-back setting into the engine.
  virtual void applyCorrection() = 0;
  // Pushes every stored setting into the engine and the key-handling core.
  virtual void reapplySettings() = 0;
  // Applies a switching style with the active client, then rebuilds the settings window.
  virtual void applyInputStyle(InputStyle style) = 0;
  // Starts or stops the input-source lock as the stored setting asks.
  virtual void updateSourceLock() = 0;
  // Whether the program may post synthetic input events, and the request for it (not awaited).
  virtual bool keepAwakePermitted() = 0;
  virtual void requestPostEventAccess() = 0;
  // Opens a file with the system's default application for it.
  virtual void open(const std::filesystem::path& file) = 0;
  // The user's home folder.
  virtual std::string homeFolder() = 0;
};

// The key-handling side: the core, the system's shortcut and input-source settings, Input Monitoring
// and Accessibility.
class InputSide {
 public:
  // What the system's own settings say about the switch keys.
  using SystemCheck = app::SystemCheck;
  // Input Monitoring access; unknown until the system decides.
  enum class CapsAccess { granted, denied, unknown };

  // System Settings anchors the settings window opens.
  static constexpr std::string_view keyboardPane = SystemSettings::keyboard;
  static constexpr std::string_view inputMonitoringPane = SystemSettings::inputMonitoring;
  static constexpr std::string_view accessibilityPane = SystemSettings::accessibility;

  virtual ~InputSide() = default;
  // The core's mode and layout changes, applied to the active client.
  virtual void setMode(InputMode mode) = 0;
  virtual void setKeyboard(KeyboardKind keyboard) = 0;
  // Whether the Caps Lock watch is running.
  virtual bool capsMonitored() = 0;
  virtual SystemCheck systemCheck() = 0;
  virtual CapsAccess capsAccess() = 0;
  // Asks for Input Monitoring access; true when granted.
  virtual bool requestCapsAccess() = 0;
  // Whether the program is trusted for Accessibility.
  virtual bool accessibilityTrusted() = 0;
  // Opens the System Settings pane of an anchor.
  virtual void openSystemSettings(std::string_view anchor) = 0;
};

// The exception lists "keep.txt" and "convert.txt".
class ExceptionLists {
 public:
  virtual ~ExceptionLists() = default;
  virtual std::vector<std::string> keep() = 0;
  virtual std::vector<std::string> convert() = 0;
  // Normalises both lists through the engine, writes both files and applies them; false when a
  // file could not be written.
  virtual bool save(const std::vector<std::string>& keep,
                    const std::vector<std::string>& convert,
                    EngineProtocol& engine) = 0;
  // Reads both files again and applies them.
  virtual void load(EngineProtocol& engine) = 0;
};

// The user dictionary "dictionary.txt" with its subscription.
class UserDictionaryService {
 public:
  virtual ~UserDictionaryService() = default;
  // The outcome line of the last load or download; "" before any.
  virtual std::string status() = 0;
  // The counts line of the loaded dictionary.
  virtual std::string summary() = 0;
  // What the last load held; its keep and convert words are the dictionary's own exception words.
  virtual DictionaryInfo info() = 0;
  virtual void load(EngineProtocol& engine) = 0;
  // Downloads the subscription and reports its outcome line on the main queue; while a download
  // runs, a second request is answered at once with the current status line.
  virtual void fetch(std::function<void(const std::string&)> completion) = 0;
  // The personal correction file, written from its template first when it does not exist.
  virtual std::filesystem::path openLocal() = 0;
};

// Sync with other devices.
class SyncService {
 public:
  virtual ~SyncService() = default;
  // Syncs when sync is on and a folder is set, reporting the status line on the main queue; else
  // calls `completion` at once with "".
  virtual void run(std::string_view reason, std::function<void(const std::string&)> completion) = 0;
  // Turns sync off and drops a running sync's result, then calls `ready` on the main thread once the
  // sync queue is idle: at once when it is, else when its pass ends, without waiting meanwhile.
  virtual void suspendForDictionaryChange(std::function<void()> ready) = 0;
};

// The personal dictionary's files, their backups, reset and restore.
class DictionaryFiles {
 public:
  // A file written, or why not (the failure's own description).
  struct Outcome {
    std::optional<std::filesystem::path> file;
    std::string error;
  };

  virtual ~DictionaryFiles() = default;
  // The folder "Dictionary Backups".
  virtual std::filesystem::path backups() = 0;
  // A snapshot of the five files as a new backup.
  virtual Outcome backup() = 0;
  // A backup of all five, then the named files cleared; the backup.
  virtual Outcome reset(const std::set<std::string, std::less<>>& parts) = 0;
  // A safety backup, then the chosen backup installed; the safety backup.
  virtual Outcome restore(const std::filesystem::path& file) = 0;
  virtual void reloadUsage() = 0;
};

// The keychain item of the AI key.
class ApiKeyStore {
 public:
  virtual ~ApiKeyStore() = default;
  // The stored key; none when there is no item or it does not decode.
  virtual std::optional<platform::Secret> read() = 0;
  // Removes the item, then stores the key trimmed of whitespace and line breaks unless that leaves
  // nothing; true when it succeeded (removal alone counts).
  virtual bool write(const platform::Secret& key) = 0;
};

// The AI writing client, as the provider listing uses it.
class AIProviderClient {
 public:
  struct Provider {
    std::string id;
    std::string label;
    std::string kind;
    std::string cost;
    std::string location;
    bool available = false;
    std::string detail;
    bool operator==(const Provider&) const = default;
  };
  struct Reply {
    bool ok = false;
    std::string error;  // the failure code when not ok
    std::vector<Provider> providers;
  };
  enum class Failure { connection, invalidReply, cancelled, timeout };
  using Result = std::variant<Reply, Failure>;

  virtual ~AIProviderClient() = default;
  // One request of `command` with the provider fields (the stored settings and the keychain's key);
  // `completion` runs once, on the main queue.
  virtual void send(std::string_view command, double timeout, std::function<void(Result)> completion) = 0;
  // The Korean text of a tool's failure code, and of a failed request.
  virtual std::string message(std::string_view code) = 0;
  virtual std::string message(Failure failure) = 0;
};

// The settings window around the model: its alerts and panels, and its rebuilding. An answer comes on
// the main thread, at once or once the user gave it; never when the question goes unanswered.
class SettingsWindowServices {
 public:
  using PathAnswer = std::function<void(std::optional<std::filesystem::path>)>;

  virtual ~SettingsWindowServices() = default;
  // An alert; `answered` gets the index of the button that answered it.
  virtual void alert(const std::string& message,
                     const std::string& informativeText,
                     const std::vector<std::string>& buttons,
                     std::function<void(int button)> answered) = 0;
  // Open and save panels as `panel` describes them (its callback unused); `answered` gets the chosen
  // path, none for Cancel.
  virtual void open(const ui::FilePanel& panel, PathAnswer answered) = 0;
  virtual void save(const ui::FilePanel& panel, PathAnswer answered) = 0;
  // Shows a visible settings window again, on its first tab, around a new model; later, on the main
  // queue. Nothing when there is no window or it is hidden.
  virtual void reload() = 0;
};

}  // namespace gareum::app
