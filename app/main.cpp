// The program Gareum: the input-method application. Its command line answers one option and exits;
// started without options it serves input on the terminal it runs in.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clients/personal_assist_terminal.h"
#include "framework/address.h"
#include "framework/cli.h"
#include "input/diagnostics.h"
#include "input/focused_field.h"
#include "input/input_controller.h"
#include "input/input_sources.h"
#include "input/mode_id.h"
#include "platform/bundle.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "platform/logger.h"
#include "platform/main_queue.h"
#include "platform/process_info.h"
#include "platform/processes.h"
#include "platform/terminal_host.h"
#include "platform/workspace.h"
#include "settings/settings.h"
#include "settings/settings_history.h"
#include "settings_window/settings_terminal.h"
#include "settings_window/settings_window.h"
#include "shell/about.h"
#include "shell/launch_rule.h"
#include "shell/legacy_data.h"
#include "shell/shell.h"
#include "shell/shell_settings.h"
#include "shell/terminal_serving.h"
#include "writing/proofreading_panel.h"

namespace {

using namespace gareum;
using app::LaunchRule;
using Arguments = std::vector<std::string>;  // element 0 is the program path

void out(const std::string& line) {
  std::printf("%s\n", line.c_str());
}

void err(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

int renderAbout(const Arguments& arguments) {
  std::optional<std::string> file = LaunchRule::value(arguments, "--render-about");
  if (!file) {
    err(std::string(LaunchRule::usage));
    return 2;
  }
  if (!app::About::render(*file))
    return 1;
  out(*file);
  return 0;
}

int personalExpressions(const Arguments&) {
  return app::runPersonalExpressions();
}

// The settings window on this terminal: its trees on standard output, a click for each line read.
int settingsWindow(const Arguments& arguments) {
  app::TerminalSettings terminal(STDIN_FILENO, std::cout);
  app::ShellSettings::configure(terminal);
  app::Shell::parts().windows = app::ShellSettings::windows();  // a new switching style rebuilds it
  int status = terminal.run(LaunchRule::value(arguments, "--settings"));
  app::Shell::saveQueue().sync([] {});  // the saves the window asked for are written before the exit
  return status;
}

int renderSettings(const Arguments& arguments) {
  std::optional<std::string> folder = LaunchRule::value(arguments, "--render-settings");
  if (!folder) {
    err(std::string(LaunchRule::usage));
    return 2;
  }
  double height = LaunchRule::renderHeight(LaunchRule::valueAfter(arguments, "--render-settings", 2));
  app::previewStyle(LaunchRule::valueAfter(arguments, "--render-settings", 3));
  app::TerminalSettings terminal(STDIN_FILENO, std::cout);
  app::ShellSettings::configure(terminal);
  return app::renderSettingsPages(*folder, height, std::cout);
}

int dumpMenu(const Arguments& arguments) {
  app::previewStyle(LaunchRule::value(arguments, "--dump-menu"));
  // A core of its own over the shell's engine: the shell's core, with its hooks, is for serving input.
  auto core = std::make_shared<app::InputCore>(app::Shell::engine());
  auto menu = std::make_shared<app::InputMenu>(core, app::Shell::menuServices(), nullptr);
  out(menu->json(*menu->build(std::nullopt)));
  return 0;
}

int proofreadingDemo(const Arguments& arguments) {
  return app::runProofreadingDemoOption(arguments).value_or(0);
}

int registerSources(const Arguments&) {
  using app::InputSources;
  const std::string base(app::ModeID::base);
  if (std::int32_t status = platform::inputSources().registerBundle(platform::mainBundle().folder());
      status != 0)
    err("register: status " + std::to_string(status) + " (already registered is fine)");
  std::vector<InputSources::Source> sources = InputSources::sources(base);
  if (sources.empty()) {
    err("input source " + base + " not found; log out and back in, then run again");
    return 1;
  }
  for (const InputSources::Source& source : sources) {
    if (InputSources::flag(source, InputSources::isEnabledProperty))
      continue;
    if (std::int32_t status = platform::inputSources().enable(InputSources::id(source)); status != 0)
      err("enable: status " + std::to_string(status));
  }
  bool enabled = InputSources::isEnabled(base);
  out(enabled ? "enabled " + base : "registered " + base + " but not enabled yet");
  std::string missing;
  for (app::InputMode mode : {app::InputMode::korean, app::InputMode::english}) {
    std::string id = app::ModeID::id(mode);
    if (!InputSources::isEnabled(id))
      missing += (missing.empty() ? "" : ", ") + id;
  }
  if (!missing.empty())
    out("optional (menu-bar icons for the fixed modes), not added: " + missing);
  return enabled ? 0 : 2;
}

int check(const Arguments&) {
  app::SystemCheck system = app::SystemCheck::current();
  out("input sources");
  for (app::InputMode mode : app::ModeID::all) {
    bool added =
        std::find(system.enabledModes.begin(), system.enabledModes.end(), mode) != system.enabledModes.end();
    out("  " + app::ModeID::id(mode) + ": " + (added ? "added" : "not added"));
  }
  out(std::string("⇧Space: ") +
      (system.shiftSpaceTaken
           ? "taken by the macOS shortcut 'Select the previous/next input source' — change it "
             "in System Settings > Keyboard > Keyboard Shortcuts > Input Sources"
           : "free"));
  out(std::string("Caps Lock: ") +
      (system.capsLockSwitchesABC
           ? "macOS 'Use the Caps Lock key to switch to and from ABC' is on — turn it off "
             "in System Settings > Keyboard > Input Sources > Edit…"
           : "free"));
  out("Caps Lock long press needs Input Monitoring for Gareum (asked in its first-run setup)");
  return 0;
}

int diagnose(const Arguments& arguments) {
  return app::Diagnostics::command(arguments, app::About::identity(), app::Shell::diagnosticsPath());
}

int settingsHistory(const Arguments& arguments) {
  std::int64_t count = LaunchRule::historyCount(LaunchRule::value(arguments, "--settings-history"));
  if (count < 0)
    return 0;  // no newest entries to print, and nothing else either
  std::vector<nlohmann::json> entries = app::SettingsHistory::entries();
  if (entries.empty())
    out("no setting changes recorded yet (" + app::SettingsHistory::file().string() + ")");
  auto field = [](const nlohmann::json& entry, const char* name) {
    auto found = entry.find(name);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string("unset");
  };
  std::size_t first = entries.size() > static_cast<std::uint64_t>(count) ? entries.size() - count : 0;
  for (std::size_t index = first; index < entries.size(); ++index) {
    const nlohmann::json& entry = entries[index];
    out(field(entry, "time") + "  " + field(entry, "key") + ": " + field(entry, "from") + " → " +
        field(entry, "to") + "  [" + field(entry, "source") + "]");
  }
  return 0;
}

int inspectField(const Arguments& arguments) {
  double delay = LaunchRule::inspectDelay(LaunchRule::value(arguments, "--inspect-field"));
  out(std::string("accessibility access: ") +
      (app::FieldInspector::trusted() ? "yes"
                                      : "no — allow the terminal in System Settings > Privacy & Security > "
                                        "Accessibility"));
  out("focus a text field within " + std::to_string(static_cast<std::int64_t>(delay)) + " s …");
  std::fflush(stdout);
  platform::MainQueue& main = platform::mainQueue();
  main.sleepUntil(main.uptime() + delay);
  app::FieldInspector::prepare(platform::workspace().frontmostApplication());
  main.sleepUntil(main.uptime() + 0.3);
  for (const auto& [name, value] : app::FieldInspector::focusedAttributes())
    out(name + ": " + value);
  out("kind: " + std::string(app::FieldKind(app::FieldInspector::focusedKind()).name()));
  return 0;
}

int unregisterSources(const Arguments&) {
  for (const app::InputSources::Source& source : app::InputSources::all())
    platform::inputSources().disable(app::InputSources::id(source));
  out("disabled " + std::string(app::ModeID::base) + " and its modes");
  return 0;
}

using Handler = int (*)(const Arguments&);
struct Road {
  std::string_view option;
  Handler handler;
};

// The roads after the migration, in the order they are checked: the windows, then the one-shot options.
constexpr std::array<Road, 5> kWindowRoads = {{
    {"--personal-expressions", personalExpressions},
    {"--settings", settingsWindow},
    {"--render-settings", renderSettings},
    {"--dump-menu", dumpMenu},
    {"--proofreading-demo", proofreadingDemo},
}};
constexpr std::array<Road, 6> kToolRoads = {{
    {"--register", registerSources},
    {"--check", check},
    {"--diagnose", diagnose},
    {"--settings-history", settingsHistory},
    {"--inspect-field", inspectField},
    {"--unregister", unregisterSources},
}};

int unknownOption(const Arguments& arguments) {
  err("unknown option " + LaunchRule::unknownOption(arguments).value_or(""));
  err(std::string(LaunchRule::usage));
  return 2;
}

// The road a command line takes after the migration, in the order they are checked: a window, the
// demonstration the Info.plist switch alone starts, a one-shot option, an unknown option; none for
// serving input.
Handler roadOf(const Arguments& arguments) {
  for (const Road& road : kWindowRoads)
    if (LaunchRule::has(arguments, road.option))
      return road.handler;
  if (platform::mainBundle().boolean("GareumProofreadingDemo") == true)
    return proofreadingDemo;
  for (const Road& road : kToolRoads)
    if (LaunchRule::has(arguments, road.option))
      return road.handler;
  if (LaunchRule::unknownOption(arguments))
    return unknownOption;
  return nullptr;
}

// Only the copy that holds this lock serves input, or takes over the earlier input method's data.
std::filesystem::path servingLockPath() {
  return app::Shell::dataFolder() / ".serving.lock";
}

// Serving input: only the copy that holds the serving lock serves, so a copy answering an option never
// counts as a running input method. A lock that cannot be taken is no proof that none serves: that
// copy does not serve either. The lock, or the status to exit with.
std::variant<platform::FileLock, int> servingLock() {
  const std::filesystem::path path = servingLockPath();
  std::error_code made;
  std::filesystem::create_directories(path.parent_path(), made);
  platform::FileLock lock =
      platform::FileLock::acquire(path, platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail);
  if (lock.locked())
    return lock;
  if (lock.outcome() == platform::FileLock::Outcome::busy) {
    err("Gareum is already running; this copy exits without serving input.");
    return 0;
  }
  std::string reason = made ? platform::FileError{"create folder", made.value()}.description()
                            : lock.error().value_or(platform::FileError{"lock file", 0}).description();
  app::Shell::log().error("serving lock not taken: " + path.string() + ": " + reason);
  err("Gareum cannot take its serving lock " + path.string() + " (" + reason +
      "); this copy exits without serving input.");
  return 1;
}

// While the terminal is the document, log lines would scribble over it: when standard error is that
// terminal, they go to "Library/Logs/Gareum.log" in the home folder instead, as they would go to the
// system log on a Mac; a log past 1 MB at the start is kept aside as "Gareum.log.1". Only a regular
// file is taken (a FIFO there would hang the start); without it the log stays on standard error.
void logToFile() {
  constexpr std::uintmax_t kLogLimit = 1u << 20;
  if (!isatty(STDERR_FILENO))
    return;
  std::filesystem::path folder = std::filesystem::path(platform::processInfo().homeFolder()) / "Library/Logs";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (std::optional<platform::FileError> failed =
          platform::appendToLogFile(STDERR_FILENO, folder / "Gareum.log", kLogLimit))
    app::Shell::log().error("log file not used: " + (folder / "Gareum.log").string() + ": " +
                            failed->description());
}

int serve() {
  const platform::Bundle& bundle = platform::mainBundle();
  std::optional<std::string> connection = bundle.string("InputMethodConnectionName");
  std::optional<std::string> identifier = bundle.identifier();
  if (!bundle.infoDictionary() || !connection || !identifier)
    platform::fatalError("Info.plist must define InputMethodConnectionName and CFBundleIdentifier");
  std::variant<platform::FileLock, int> serving = servingLock();
  if (const int* status = std::get_if<int>(&serving))
    return *status;

  // The save queue's threads may still be ending as the process ends: libcrypto keeps its state to the
  // end instead of freeing it under them.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // The engine's tables build on other threads while the shell starts; the engine made below waits
  // for what is not built yet.
  platform::mainQueue().globalQueue().async([] { app::prepareTables(); });
  logToFile();
  // Taken over under the serving lock, so that no other copy's engine is saving the files meanwhile.
  app::LegacyData::migrateAtLaunch(app::Shell::log());
  app::Settings::migrateInputStyle();  // settings taken over just now are upgraded in this launch too
  app::Shell::parts() = app::ShellParts::system();
  // The framework's links and settings buttons open through the workspace, as the shell's own do.
  app::installURLOpener([](const std::string& address) { return platform::workspace().openURL(address); });
  app::Shell::core();
  app::Shell::updateCapsMonitor();
  app::Shell::updateSwitchTap();
  app::Shell::startDiagnostics();
  app::Shell::parts().sourceLock->update();

  auto controllers = std::make_shared<app::ControllerShell>();
  controllers->core = app::Shell::core();
  controllers->activate = [](const std::shared_ptr<app::IMKClient>& client) { app::Shell::activate(client); };
  controllers->deactivate = [](const std::shared_ptr<app::IMKClient>& client) {
    app::Shell::deactivate(client);
  };
  controllers->latency = &app::Shell::latency();
  controllers->menuServices = app::Shell::menuServices();

  platform::TerminalHostOptions options;
  options.connectionName = *connection;
  options.bundleIdentifier = *identifier;
  options.shutdown = [] { app::Shell::saveNow(); };
  app::serveOnTerminal(*controllers, options);
  return platform::runTerminalHost(app::GareumInputController::factory(controllers), std::move(options));
}

}  // namespace

int main(int argc, char** argv) {
  platform::openMissingStandardStreams();
  platform::ignoreBrokenPipes();
  platform::setCommandLine(argc, argv);
  Arguments arguments{argc > 0 ? argv[0] : "Gareum"};
  for (const std::string& argument : platform::processInfo().arguments())
    arguments.push_back(argument);

  if (std::optional<std::int32_t> status = app::OlgaeCLI::handle(arguments, app::About::identity()))
    return *status;
  if (LaunchRule::has(arguments, "--help")) {
    out(std::string(LaunchRule::usage));
    return 0;
  }
  if (LaunchRule::has(arguments, "--render-about"))
    return renderAbout(arguments);
  Handler road = roadOf(arguments);
  if (!LaunchRule::has(arguments, "--unregister")) {
    // Before any window or option writes into the data folder. The serving road takes the data over
    // once it holds the serving lock for good, with its log in place.
    if (road)
      app::LegacyData::migrateUnlessServed(servingLockPath(), app::Shell::log());
    app::Settings::migrateInputStyle();
  }
  return road ? road(arguments) : serve();
}
