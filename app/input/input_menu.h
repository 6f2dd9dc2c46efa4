// The input menu under the input method's icon: its rows, the Korean tools group and its pop-up, the
// JSON picture, the actions of its items and the guarded target the writing review works through.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_core.h"
#include "input/text_client.h"
#include "platform/menu.h"
#include "settings/input_style.h"

namespace gareum::app {

// A menu item with the action message and tag the controller answers.
class InputMenuItem final : public platform::MenuItem {
 public:
  InputMenuItem(std::string title, std::string selector, int tag = 0);
  std::string selector;  // e.g. "modeAuto:"
  int tag = 0;
};

// The selected text the writing review works on.
struct MenuSelection {
  std::string text;
  std::string document;  // names the document connection
  Range range;
  bool operator==(const MenuSelection&) const = default;
};

// How the writing review reads and writes the focused document while its panel is open.
struct MenuWritingTarget {
  std::function<std::optional<MenuSelection>()> read;
  std::function<bool(const MenuSelection&, const std::string&)> replace;
  std::function<std::optional<std::string>(Range)> readRange;
  std::function<bool(Range, const std::string& expected, const std::string& replacement)> replaceRange;
  // Whether the last write answered true was also read back as written.
  std::function<bool()> verified;
};

// What the actions reach beyond the key handling; the shell fills these, and each does nothing (or
// answers nothing) until it does.
struct MenuServices {
  using Client = std::shared_ptr<TextClient>;
  // Tabs by name: "ai", "correction", "dictionary", "switchKeys".
  std::function<void(std::string_view tab)> showSettings = [](std::string_view) {};
  std::function<void()> reloadSettings = [] {};
  std::function<void(InputStyle, const Client&)> applyStyle = [](InputStyle, const Client&) {};
  std::function<void()> showLearningStatistics = [] {};
  std::function<std::string()> keepAwakeTitle = [] { return std::string(); };
  std::function<bool()> keepAwakeArmed = [] { return false; };
  std::function<void()> toggleKeepAwake = [] {};
  std::function<std::string()> shortName = [] { return std::string("가름"); };
  std::function<void()> showAbout = [] {};
  std::function<void(std::string_view url)> openReleases = [](std::string_view) {};
  // The front application's process, or none.
  std::function<std::optional<std::int32_t>()> frontProcess = [] { return std::optional<std::int32_t>(); };
  // The personal-expressions panel with its search and its insertion (empty: none).
  std::function<void(std::optional<std::string>, std::function<bool(const std::string&)>)> showExpressions =
      [](std::optional<std::string>, std::function<bool(const std::string&)>) {};
  std::function<void(const MenuWritingTarget&, bool basicOnly)> showWriting = [](const MenuWritingTarget&,
                                                                                 bool) {};
  // The user dictionary: its status (may be empty), its summary, the local file made from its template
  // when missing, and a fetch of the subscription.
  std::function<std::string()> dictionaryStatus = [] { return std::string(); };
  std::function<std::string()> dictionarySummary = [] { return std::string(); };
  std::function<std::string()> openDictionary = [] { return std::string(); };
  std::function<void()> fetchDictionary = [] {};
  std::function<void(const std::string& path)> openFile = [](const std::string&) {};
  // A command of the core's own road on the document (flip, recent).
  std::function<void(Command, const Client&)> runCommand = [](Command, const Client&) {};
  // The Korean text tool of that index on the selected text.
  std::function<void(int tool, const Client&)> runTool = [](int, const Client&) {};
  // Pops a menu up at a screen point, after the current action has returned.
  std::function<void(std::shared_ptr<platform::Menu>, platform::ScreenPoint)> popUp =
      [](std::shared_ptr<platform::Menu>, platform::ScreenPoint) {};
  std::function<platform::ScreenPoint()> mouse = [] { return platform::ScreenPoint{}; };
};

class InputMenu : public std::enable_shared_from_this<InputMenu> {
 public:
  using Client = std::shared_ptr<TextClient>;

  // The front application the menu is built for.
  struct App {
    std::string name;
    bool excluded = false;
    std::string bundleID;
  };
  enum class Group { tools = 1 };

  // `client` gives the controller's current client at the moment an action runs (none: no document).
  InputMenu(std::shared_ptr<InputCore> core, MenuServices services, std::function<Client()> client);

  // The application of a client as the menu names it; none without a client or bundle identifier.
  static std::optional<App> appOf(const Client& client, InputCore& core);
  // The display name of a mode for the settings window.
  static std::string modeName(InputMode mode);

  std::shared_ptr<platform::Menu> build(const std::optional<App>& app);
  std::vector<std::shared_ptr<platform::MenuItem>> items(Group group);
  // Pretty-printed with sorted keys; empty when it cannot be written.
  std::string json(const platform::Menu& menu);

  // The controller's action messages; the sender is the item chosen.
  void perform(const std::string& selector, const platform::MenuItem* sender);

  // The guarded target over the client for the writing review; none when it may not read.
  std::optional<MenuWritingTarget> writingTarget(const Client& client);

  const MenuServices& services() const { return services_; }

 private:
  std::shared_ptr<InputMenuItem> item(std::string title, std::string selector, int tag = 0);
  void showGroup(const platform::MenuItem* sender);
  void showExpressions(const Client& client);
  void openWriting(const Client& client, bool basicOnly);
  using Action = void (*)(InputMenu&, const Client&, const platform::MenuItem*);
  using Actions = std::map<std::string, Action, std::less<>>;
  static const Actions& actions();

  std::shared_ptr<InputCore> core_;
  MenuServices services_;
  std::function<Client()> client_;
};

}  // namespace gareum::app
