// The composition root: the process-wide services of the application (bundle identifier, logger,
// data folder, the one engine and key-handling core with its hooks, the save queue, lists, user
// dictionary, usage counts, sync and the settings monitor) and the glue that runs on activation,
// deactivation, outside settings changes and the maintenance tick.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "clients/dictionary_storage.h"
#include "engine/engine.h"
#include "input/diagnostics.h"
#include "input/input_core.h"
#include "input/input_menu.h"
#include "input/latency_meter.h"
#include "input/text_client.h"
#include "platform/logger.h"
#include "platform/main_queue.h"
#include "settings/input_style.h"
#include "shell/lists.h"
#include "shell/settings_monitor.h"
#include "shell/shell_parts.h"
#include "shell/source_lock.h"
#include "shell/sync.h"
#include "shell/user_dictionary.h"

namespace gareum::app {

// Static members only. Each member is made on first use, once per process, safely when threads race;
// the engine exists before the core, and the lists and the user dictionary are in the engine before
// the core's first key.
class Shell {
 public:
  Shell() = delete;

  static constexpr double maintenanceInterval = 60.0;

  static const std::string& bundleID();
  static const platform::Logger& log();
  static LatencyMeter& latency();
  // "Gareum/words.json" in the user's application-support folder; nothing is created.
  static const std::string& storePath();
  // The folder of the learning file, where every file of the application lives.
  static std::filesystem::path dataFolder();
  static const std::filesystem::path& diagnosticsPath();
  static Engine& engine();
  static const std::shared_ptr<InputCore>& core();
  static DictionaryStorage& dictionary();
  static Lists& lists();
  static UserDictionary& userDictionary();
  static Sync& sync();
  static SettingsMonitor& settingsMonitor();
  static platform::Queue& saveQueue();
  // The services built on their own; replace a part before its first use.
  static ShellParts& parts();

  // The platform client of the field the input method is active in.
  static std::shared_ptr<platform::TextInputClient> activeSender();
  // A client around the active sender, made afresh on each read; none without one.
  static std::shared_ptr<TextClient> activeClient();

  // Every setting pushed into an engine, in the fixed order, then the lists and the user dictionary
  // loaded into it and a learning file that could not be read logged.
  static void setUp(Engine& engine);
  // The autocorrect groups, the space undo (always off) and look-back.
  static void applyCorrection(EngineProtocol& engine);
  // Saves the learning file on the save queue, then (re)starts the wait before a sync.
  static void saveSoon();
  // Saves the learning file and the diagnostics now and waits for the saves; for the end of the process.
  static void saveNow();
  static void reapplySettings();
  static void activate(const std::shared_ptr<IMKClient>& client);
  static void deactivate(const std::shared_ptr<IMKClient>& client);
  static void updateSwitchTap();
  static void updateCapsMonitor();
  // Restores the counters and starts the maintenance timer, the settings monitor (following what other
  // processes change) and sync; once.
  static void startDiagnostics();
  // Saves the list-use counts, then the counters on the save queue, and waits for them.
  static void saveDiagnostics();
  // The same without waiting: the counters are copied here and written on the save queue, so that a key
  // typed meanwhile does not wait for the disk.
  static void saveDiagnosticsSoon();
  // What the 60 s timer does.
  static void maintenanceTick();
  // Switches between automatic detection and manual switching, applied to `client`.
  static void applyInputStyle(InputStyle style, const std::shared_ptr<TextClient>& client);
  // Records one use of an exception-list entry for a committed word.
  static void dictionaryUsed(const std::string& word, bool fromConvert);
  // Opens the learning window, on its statistics tab when `statistics`.
  static void showLearning(bool statistics);
  // The learning window's line about remembered choices.
  static std::string learningChoiceStatus();
  // Adds a registered candidate to the user dictionary and, when it took it, loads the dictionary into
  // the engine.
  static bool registerLearnedWord(const std::string& kind, const std::string& word);
  // What the input menu's actions reach of the shell.
  static MenuServices menuServices();
  // The input-source lock's reports, recorded in the core's diagnostics; the status line is left out.
  static SourceLock::Reports sourceLockReports();

  // Tests: the engine the first use of engine() makes (set up by setUp afterwards); none: the real one.
  using EngineFactory = std::function<std::unique_ptr<Engine>()>;
  static void setEngineFactory(EngineFactory factory);
  // Tests: forgets every member, as at launch. Nothing may use the old ones afterwards.
  static void reset();
};

}  // namespace gareum::app
