// The input menu's services: the windows, keep-awake, the user dictionary and the core's own commands.
#include "shell/shell_menu.h"

#include <limits>

#include "clients/personal_assist_panel.h"
#include "input/hangul_tool.h"
#include "platform/utf16.h"
#include "platform/workspace.h"
#include "shell/about.h"
#include "shell/keep_awake.h"
#include "shell/shell.h"

namespace gareum::app {
namespace {

// Connects the input menu and the writing panel to the application's services. menuServices()
// fills a table of callbacks that look up their service when they run, so building the table does
// not make the engine or the windows. panelTarget() adapts a menu writing target for the panel:
// text crosses between the menu's UTF-8 and the panel's UTF-16, and ranges between signed and
// unsigned numbers.
platform::Range menuRange(TextRange range) {
  return {static_cast<std::int64_t>(range.location), static_cast<std::int64_t>(range.length)};
}

// A range the panel can hold; none for a range that names nothing.
std::optional<TextRange> panelRange(platform::Range range) {
  // The sign checks must come before the casts: a location of -1 would turn into a huge unsigned
  // number. A length of zero passes, so {5, 0} stays a valid empty range at 5.
  if (!range.found() || range.location < 0 || range.length < 0)
    return std::nullopt;
  return TextRange{static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)};
}

// The document value goes back as it came from `read`, and the range keeps its numbers; they are
// not rescaled to the UTF-8 text.
MenuSelection menuSelection(const AISelection& selection) {
  return {platform::toUTF8(selection.text), selection.document, menuRange(selection.range)};
}

}  // namespace

AIWritingTarget panelTarget(MenuWritingTarget target) {
  // The four callbacks share one target, which lives as long as one of them does, so the panel can
  // stay open after the caller's own target is gone.
  auto shared = std::make_shared<MenuWritingTarget>(std::move(target));
  AIWritingTarget panel;
  panel.read = [shared]() -> std::optional<AISelection> {
    std::optional<MenuSelection> selection = shared->read ? shared->read() : std::nullopt;
    if (!selection)
      return std::nullopt;
    // A selection with text but no usable range is dropped as a whole, since the panel would have
    // no place to put its result.
    std::optional<TextRange> range = panelRange(selection->range);
    if (!range)
      return std::nullopt;
    return AISelection{platform::toUTF16(selection->text), selection->document, *range};
  };
  panel.replace = [shared](const AISelection& selection, std::u16string_view text) {
    // A target without this callback answers false, so the panel sees a replacement that did not
    // happen instead of calling an empty function, which would throw.
    return shared->replace && shared->replace(menuSelection(selection), platform::toUTF8(text));
  };
  panel.readRange = [shared](TextRange range) -> std::optional<std::u16string> {
    std::optional<std::string> text = shared->readRange ? shared->readRange(menuRange(range)) : std::nullopt;
    if (!text)
      return std::nullopt;
    return platform::toUTF16(*text);
  };
  // `expected` is handed on with the new text; no comparison is made here, so checking it is up to
  // the target's callback.
  panel.replaceRange = [shared](TextRange range, std::u16string_view expected, std::u16string_view text) {
    return shared->replaceRange &&
           shared->replaceRange(menuRange(range), platform::toUTF8(expected), platform::toUTF8(text));
  };
  return panel;
}

MenuServices Shell::menuServices() {
  using Client = MenuServices::Client;
  MenuServices services;
  services.showSettings = [](std::string_view tab) { Shell::parts().windows->showSettings(tab); };
  services.reloadSettings = [] { Shell::parts().windows->reloadSettings(); };
  services.applyStyle = [](InputStyle style, const Client& client) { Shell::applyInputStyle(style, client); };
  services.showLearningStatistics = [] { Shell::showLearning(true); };
  services.keepAwakeTitle = [] { return KeepAwake::menuTitle(); };
  services.keepAwakeArmed = [] { return Shell::parts().keepAwake->armed(); };
  services.toggleKeepAwake = [] { Shell::parts().keepAwake->toggle(); };
  services.shortName = [] { return About::identity().shortName(); };
  services.showAbout = [] { About::showWindow(); };
  services.openReleases = [](std::string_view url) { platform::workspace().openURL(url); };
  services.frontProcess = []() -> std::optional<std::int32_t> {
    std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
    if (!front)
      return std::nullopt;
    return front->processIdentifier;
  };
  services.showExpressions = [](std::optional<std::string> query,
                                std::function<bool(const std::string&)> insert) {
    PersonalAssistPanel::show(false, std::move(query), std::move(insert));
  };
  services.showWriting = [](const MenuWritingTarget& target, bool basicOnly) {
    AIWritingSources sources{Shell::lists().keep(), Shell::userDictionary().info().keep,
                             [](std::string_view text) { return Shell::engine().fixText(text); }};
    // panelTarget takes its argument by value, so the panel works on a copy and not on the menu's
    // own `target`.
    AIWriting::show(panelTarget(target), basicOnly, sources);
  };
  services.dictionaryStatus = [] { return Shell::userDictionary().status(); };
  services.dictionarySummary = [] { return Shell::userDictionary().summary(); };
  services.openDictionary = [] { return Shell::userDictionary().openLocal().string(); };
  // The result message is dropped; the menu reads the outcome through the status and summary
  // callbacks.
  services.fetchDictionary = [] { Shell::userDictionary().fetch([](const std::string&) {}); };
  services.openFile = [](const std::string& path) { platform::workspace().openFile(path); };
  services.runCommand = [](Command command, const Client& client) { Shell::core()->run(command, client); };
  services.runTool = [](int tool, const Client& client) {
    const auto& tools = HangulTool::allCases();
    // The number is checked for being negative before the cast, so -1 cannot pass as a large
    // index. With n tools, 0 to n - 1 are accepted; other numbers, or a missing client, do
    // nothing.
    if (client && tool >= 0 && static_cast<std::size_t>(tool) < tools.size())
      Shell::core()->runTool(tools[static_cast<std::size_t>(tool)], client);
  };
  // No menu pop-up on this platform: the tools group stays reachable through the menu's picture.
  services.mouse = [] { return platform::workspace().mouseLocation(); };
  return services;
}

}  // namespace gareum::app
