// The program Gareum: the input-method application. Started without options it serves input on the
// terminal it runs in.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clients/personal_assist_terminal.h"
#include "engine/engine.h"
#include "platform/events.h"
#include "platform/input_method.h"
#include "platform/key_codes.h"
#include "platform/process_info.h"
#include "platform/processes.h"
#include "platform/terminal_host.h"
#include "platform/utf16.h"
#include "settings/settings.h"

namespace {

using namespace gareum;

constexpr const char* usage =
    "usage: Gareum [--version | --help | --check | --register | --unregister | --diagnose [reset] | "
    "--settings-history [count] | --settings [tab] | --render-settings <folder> [height] | "
    "--render-about <png> | --dump-menu | --inspect-field [seconds] | --personal-expressions | "
    "--proofreading-demo]";

// The key class the engine takes for a key event.
app::KeyKind kindOf(const platform::Event& event) {
  namespace key = platform::key;
  constexpr std::uint64_t shortcutFlags = platform::modifier::control | platform::modifier::command;
  if (event.modifierFlags & shortcutFlags)
    return app::KeyKind::shortcut;
  switch (event.keyCode) {
    case key::space:
      return app::KeyKind::space;
    case key::delete_:
      return app::KeyKind::backspace;
    case key::return_:
    case key::keypadEnter:
      return app::KeyKind::enter;
    case key::tab:
      return app::KeyKind::tab;
    case key::escape:
      return app::KeyKind::escape;
    case key::leftArrow:
    case key::rightArrow:
    case key::upArrow:
    case key::downArrow:
    case key::home:
    case key::end:
    case key::pageUp:
    case key::pageDown:
    case key::forwardDelete:
      return app::KeyKind::navigation;
    default:
      return event.characters.empty() ? app::KeyKind::other : app::KeyKind::text;
  }
}

// Applies one engine answer to the document: the committed text, the look-back rewrite of the word
// before it (only while that word and the commit are still before the caret), then the marked text.
void apply(const app::KeyResult& result, platform::TextInputClient& client) {
  std::u16string commit = platform::toUTF16(result.commit);
  if (!commit.empty())
    client.insertText(commit, platform::Range::none());
  if (!result.lookbackOld.empty()) {
    std::u16string before = platform::toUTF16(result.lookbackOld) + commit;
    platform::Range caret = client.selectedRange();
    auto length = static_cast<std::int64_t>(before.size());
    if (caret.found() && caret.length == 0 && caret.location >= length) {
      platform::Range span{caret.location - length, length};
      std::optional<platform::AttributedString> text = client.attributedSubstring(span);
      if (text && text->string == before)
        client.insertText(platform::toUTF16(result.lookbackNew) + commit, span);
    }
  }
  std::u16string marked = platform::toUTF16(result.marked);
  if (!marked.empty() || client.markedRange().found())
    client.setMarkedText({marked, marked.empty() ? std::nullopt : std::optional(platform::underline::single)},
                         {static_cast<std::int64_t>(marked.size()), 0}, platform::Range::none());
}

// Hands each key to the engine and its answer to the document; until the input core serves the
// terminal, this is the whole of key handling here.
class TerminalController final : public platform::InputController {
 public:
  TerminalController(platform::InputMethodServer& server,
                     std::shared_ptr<platform::Sender> client,
                     app::Engine& engine)
      : InputController(server, std::move(client)), engine_(engine) {}

  bool handle(const platform::Event* event, const std::shared_ptr<platform::Sender>& sender) override {
    auto client = std::dynamic_pointer_cast<platform::TextInputClient>(sender);
    if (event == nullptr || client == nullptr || event->type != platform::EventType::keyDown)
      return false;
    app::KeyKind kind = kindOf(*event);
    std::string text = kind == app::KeyKind::text ? platform::toUTF8(event->characters) : "";
    app::KeyResult result = engine_.handle(kind, text, text);
    apply(result, *client);
    return result.handled;
  }

  void commitComposition(const std::shared_ptr<platform::Sender>& sender) override {
    if (auto client = std::dynamic_pointer_cast<platform::TextInputClient>(sender))
      apply(engine_.commitPending(), *client);
  }

 private:
  app::Engine& engine_;
};

// The learning file: "Gareum/words.json" in the application-support folder.
std::filesystem::path storePath() {
  return std::filesystem::path(platform::processInfo().homeFolder()) / "Library" / "Application Support" /
         "Gareum" / "words.json";
}

int serveTerminal() {
  app::Engine engine(platform::processInfo().homeFolder(), storePath().string());
  engine.setMode(app::Settings::autoLock() ? app::InputMode::auto_ : app::Settings::mode());
  engine.setSensitivity(app::Settings::sensitivity());
  engine.setKeyboard(app::Settings::keyboard());
  engine.setLookback(app::Settings::lookback());
  if (std::string error = engine.storeError(); !error.empty())
    std::fprintf(stderr, "learning file not loaded: %s\n", error.c_str());

  platform::TerminalHostOptions options;
  options.shutdown = [&engine] {
    if (std::string error = engine.save(); !error.empty())
      std::fprintf(stderr, "learning file not saved: %s\n", error.c_str());
  };
  return platform::runTerminalHost(
      [&engine](platform::InputMethodServer& server, std::shared_ptr<platform::Sender> client) {
        return std::make_unique<TerminalController>(server, std::move(client), engine);
      },
      std::move(options));
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignoreBrokenPipes();
  platform::setCommandLine(argc, argv);
  std::vector<std::string> arguments = platform::processInfo().arguments();
  if (arguments.empty())
    return serveTerminal();
  if (arguments.front() == "--help") {
    std::printf("%s\n", usage);
    return 0;
  }
  // The stand-alone personal-expressions panel, drawn on the terminal until it is closed.
  for (const std::string& argument : arguments)
    if (argument == "--personal-expressions")
      return app::runPersonalExpressions();
  std::fprintf(stderr, "%s\n", usage);
  return 2;
}
