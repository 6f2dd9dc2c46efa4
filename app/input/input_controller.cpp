// The controller's routing of events and calls, the measured key path, and the layout translation.
#include "input/input_controller.h"

#include <algorithm>

#include "platform/key_path.h"

namespace gareum::app {

// Shared by all controllers; null until the first refresh and again after forget.
std::shared_ptr<const platform::KeyboardLayout> KeyboardLayout::data_;

void KeyboardLayout::refresh() {
  data_ = platform::keyboardLayouts().current();
}

void KeyboardLayout::forget() {
  data_.reset();
}

std::optional<std::u16string> KeyboardLayout::characters(std::uint16_t keyCode, bool shift, bool capsLock) {
  // Without a layout there is no expected text, and keyDown passes that absence on to the
  // injection check.
  if (!data_)
    return std::nullopt;
  return data_->translate(keyCode, shift, capsLock);
}

// The shell owns the core, while its callbacks hold weak references, so a copied callback neither
// keeps the core alive nor runs once it is gone. The latency meter is a plain pointer and must
// outlive the shell's use.
std::shared_ptr<ControllerShell> ControllerShell::standard(std::shared_ptr<InputCore> core,
                                                           LatencyMeter* latency,
                                                           std::function<bool()> capsLocked) {
  auto shell = std::make_shared<ControllerShell>();
  shell->core = core;
  shell->latency = latency;
  std::weak_ptr<InputCore> weak = core;
  shell->activate = [weak, capsLocked](const std::shared_ptr<IMKClient>& client) {
    // The layout is read again at each activation, before the core is told, so keys are translated
    // with the layout current at that moment. An empty capsLocked counts as off.
    KeyboardLayout::refresh();
    if (std::shared_ptr<InputCore> held = weak.lock())
      held->activate(client, capsLocked && capsLocked());
  };
  shell->deactivate = [weak](const std::shared_ptr<IMKClient>& client) {
    if (std::shared_ptr<InputCore> held = weak.lock())
      held->deactivate(client);
  };
  shell->menuServices.runCommand = [weak](Command command, const MenuServices::Client& client) {
    if (std::shared_ptr<InputCore> held = weak.lock())
      held->run(command, client);
  };
  shell->menuServices.runTool = [weak](int tool, const MenuServices::Client& client) {
    std::shared_ptr<InputCore> held = weak.lock();
    // The menu passes a plain integer, so it is checked against both ends of the list before it is
    // used as an index.
    if (held && tool >= 0 && tool < static_cast<int>(HangulTool::caseCount))
      held->runTool(HangulTool::allCases()[tool], client);
  };
  return shell;
}

GareumInputController::GareumInputController(platform::InputMethodServer& server,
                                             std::shared_ptr<platform::Sender> client,
                                             std::shared_ptr<ControllerShell> shell)
    : platform::InputController(server, std::move(client)), shell_(std::move(shell)) {}

// Every controller made by this factory shares one shell, and with it one core and its composition
// state.
platform::ControllerFactory GareumInputController::factory(std::shared_ptr<ControllerShell> shell) {
  return [shell](platform::InputMethodServer& server, std::shared_ptr<platform::Sender> client) {
    return std::make_unique<GareumInputController>(server, std::move(client), shell);
  };
}

GAREUM_KEY_PATH std::uint64_t GareumInputController::recognizedEvents(
    const std::shared_ptr<platform::Sender>&) {
  return eventMask;
}

// False leaves the event to the application. Mouse presses are reported to the core because a
// click may move the focus or caret, but they are never consumed; a missing event or client is
// passed on too.
GAREUM_KEY_PATH bool GareumInputController::handle(const platform::Event* event,
                                                   const std::shared_ptr<platform::Sender>& sender) {
  if (!event)
    return false;
  std::shared_ptr<IMKClient> client = clientFor(sender);
  if (!client)
    return false;
  using platform::EventType;
  switch (event->type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
      shell_->core->pointerFocusChanged(client);
      return false;
    case EventType::keyDown:
      return keyDown(*event, client);
    case EventType::flagsChanged:
      return shell_->core->flagsChanged(event->keyCode, Modifiers::fromFlags(event->modifierFlags),
                                        event->timestamp, client);
    default:
      return false;
  }
}

GAREUM_KEY_PATH std::shared_ptr<IMKClient> GareumInputController::clientFor(
    const std::shared_ptr<platform::Sender>& sender) {
  // A wrapper still held holds its sender, so the sender cannot have gone and another taken its place.
  if (std::shared_ptr<IMKClient> held = wrapper_.lock(); held && sender && sender.get() == wrapped_)
    return held;
  std::shared_ptr<IMKClient> made = IMKClient::make(sender);
  // The cache is weak, so a wrapper lives only as long as someone else holds it. A failed make
  // clears the remembered sender, and the next event tries again.
  wrapper_ = made;
  wrapped_ = made ? sender.get() : nullptr;
  return made;
}

// The clock starts before the layout translation, so the recorded time covers translation,
// injection check and the core's work.
GAREUM_KEY_PATH bool GareumInputController::keyDown(const platform::Event& event,
                                                    const std::shared_ptr<IMKClient>& client) {
  std::uint64_t start = uptimeNanoseconds();
  // The counter is static and shared by all clients, so it is zeroed for each key; otherwise the
  // waiting of earlier keys would be added to this one.
  IMKClient::waited = 0;
  InputCore& core = *shell_->core;
  Modifiers modifiers = Modifiers::fromFlags(event.modifierFlags);
  std::optional<std::u16string> expected = KeyboardLayout::characters(
      event.keyCode, modifiers.contains(Modifiers::shift), modifiers.contains(Modifiers::capsLock));
  bool injected = false;
  // With Command, Control or Option held, an event's characters can differ from the layout's plain
  // ones, so the comparison is skipped and the key counts as not injected.
  if (!modifiers.intersects(Modifiers::command | Modifiers::control | Modifiers::option))
    injected = KeyMap::isInjected(event.keyCode, event.characters, expected);
  if (event.sourceStateID)
    core.diagnostics.source(*event.sourceStateID);
  bool handled = core.keyDown(event.keyCode, modifiers, event.isRepeat, injected, client);
  std::uint64_t end = uptimeNanoseconds();
  // The times are unsigned: without the comparison, an end before the start would wrap to a huge
  // duration.
  std::uint64_t total = end > start ? end - start : 0;
  if (shell_->latency)
    shell_->latency->record(total);
  // The waiting share is capped at the total, so it cannot exceed the time of the key it belongs
  // to.
  core.diagnostics.latency(total, std::min(total, IMKClient::waited));
  return handled;
}

void GareumInputController::activateServer(const std::shared_ptr<platform::Sender>& sender) {
  IMKClient::lastBundle.reset();
  // Unlike deactivation, activation is skipped entirely when no client can be made for the sender.
  if (std::shared_ptr<IMKClient> client = clientFor(sender))
    shell_->activate(client);
}

void GareumInputController::deactivateServer(const std::shared_ptr<platform::Sender>& sender) {
  // Makes its own wrapper and leaves the cached one as it is.
  shell_->deactivate(IMKClient::make(sender));
}

void GareumInputController::commitComposition(const std::shared_ptr<platform::Sender>& sender) {
  shell_->core->commitPending(IMKClient::make(sender));
}

// Handles the input mode tag with a string value; any other tag or type goes unchanged to the base
// class.
void GareumInputController::setValue(const platform::PropertyValue& value,
                                     std::uint32_t tag,
                                     const std::shared_ptr<platform::Sender>& sender) {
  const std::string* modeID = value.get<std::string>();
  if (tag != modeTag || !modeID) {
    platform::InputController::setValue(value, tag, sender);
    return;
  }
  shell_->core->systemSelected(*modeID, IMKClient::make(sender));
}

}  // namespace gareum::app
