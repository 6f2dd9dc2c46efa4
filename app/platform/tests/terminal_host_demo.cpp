// The terminal host with a demonstration controller, the program the terminal host's tests start: it
// serves the terminal it was started on and writes "[saved]" when it shuts down. "--changing-status" gives
// it an idle status that changes after the first drawing.
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input_method.h"
#include "platform/key_codes.h"
#include "platform/main_queue.h"
#include "platform/pasteboard.h"
#include "platform/process_info.h"
#include "platform/terminal_host.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

// Letters become upper-case marked text, Space commits it, a Right Command tap types "⌘"; Ctrl+Y copies
// "복사 ✓" and Ctrl+O asks to open ~/Library/words.txt; everything else goes to the line editor. "z"
// first queues work that types "?", then shows its letter.
class DemoController final : public InputController {
 public:
  using InputController::InputController;

  std::uint64_t recognizedEvents(const std::shared_ptr<Sender>&) override {
    return eventMask(EventType::keyDown) | eventMask(EventType::flagsChanged);
  }

  bool handle(const Event* event, const std::shared_ptr<Sender>& sender) override {
    auto client = std::dynamic_pointer_cast<TextInputClient>(sender);
    if (event == nullptr || client == nullptr)
      return false;
    if (event->type == EventType::flagsChanged) {
      if (event->keyCode == key::rightCommand && (event->modifierFlags & modifier::command) == 0)
        client->insertText(u"⌘", Range::none());
      return false;
    }
    if (event->modifierFlags & modifier::control) {
      if (event->keyCode == key::y)
        return copyToGeneralPasteboard("복사 ✓");
      if (event->keyCode == key::o)
        return workspace().openFile(processInfo().homeFolder() + "/Library/words.txt");
    }
    char16_t c = event->characters.empty() ? 0 : event->characters[0];
    if (c >= u'a' && c <= u'z' && (event->modifierFlags & (modifier::control | modifier::command)) == 0) {
      if (c == u'z')
        mainQueue().async([client] { client->insertText(u"?", Range::none()); });
      marked_.push_back(static_cast<char16_t>(c - u'a' + u'A'));
      client->setMarkedText({marked_, underline::single}, {static_cast<std::int64_t>(marked_.size()), 0},
                            Range::none());
      return true;
    }
    if (event->keyCode == key::space && !marked_.empty()) {
      client->insertText(marked_ + u" ", Range::none());
      marked_.clear();
      return true;
    }
    return false;
  }

  void commitComposition(const std::shared_ptr<Sender>& sender) override {
    if (auto client = std::dynamic_pointer_cast<TextInputClient>(sender); client && !marked_.empty())
      client->insertText(marked_, Range::none());
    marked_.clear();
  }

 private:
  std::u16string marked_;
};

int runDemo(int output, std::function<std::string(int)> idleStatus) {
  TerminalHostOptions options;
  options.idleStatus = std::move(idleStatus);
  options.connectionName = "org.gareum.inputmethod.Gareum_Connection";
  options.bundleIdentifier = "org.gareum.inputmethod.Gareum";
  options.shutdown = [output] {
    const char saved[] = "[saved]";
    [[maybe_unused]] ssize_t ignored = ::write(output, saved, sizeof saved - 1);
  };
  return runTerminalHost(
      [](InputMethodServer& server, std::shared_ptr<Sender> client) {
        return std::make_unique<DemoController>(server, std::move(client));
      },
      options);
}

}  // namespace
}  // namespace gareum::platform

int main(int argc, char** argv) {
  std::function<std::string(int)> idleStatus;
  if (argc > 1 && std::string_view(argv[1]) == "--changing-status")
    idleStatus = [asked = 0](int columns) mutable {
      return ++asked == 1 ? std::string() : "상태 바뀜 " + std::to_string(columns);
    };
  return gareum::platform::runDemo(STDOUT_FILENO, std::move(idleStatus));
}
