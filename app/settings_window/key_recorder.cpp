// The key recorder rows and their shared recording state.
#include "settings_window/key_recorder.h"

#include "framework/key_combo.h"
#include "framework/olgae.h"
#include "platform/beep.h"

namespace gareum::app {

namespace {

// Records a shortcut for a command from the next key press and draws the row that shows it. A
// press on the row's button calls start(), which installs a key monitor; handle() then judges each
// key and ends in set(), disable() or stop(), or keeps waiting after a refused key. The pointer
// active is shared by the recordings of all pages, so that one monitor at most is in use. drawn()
// must have supplied the page's root before a key arrives, since without it the row counts as out
// of sight and recording stops.
constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kDelete = 51;
constexpr std::uint16_t kForwardDelete = 117;
constexpr std::uint16_t kF13 = 105;

constexpr std::uint64_t kShift = OlgaeKeyCombo::shift;
constexpr std::uint64_t kControl = OlgaeKeyCombo::control;
constexpr std::uint64_t kOption = OlgaeKeyCombo::option;
constexpr std::uint64_t kCommand = OlgaeKeyCombo::command;

constexpr std::string_view kRecordHint = Olgae::Text::recordHint;
constexpr std::string_view kNoShortcut = Olgae::Text::noShortcut;
constexpr std::string_view kRestoreDefaults = Olgae::Text::restoreDefaults;

// The one recording of the process: starting a row stops any other.
KeyRecording* active = nullptr;

}  // namespace

KeyRecording::KeyRecording(SettingsModel& model) : model_(model) {}

KeyRecording::~KeyRecording() {
  // Removes the monitor, whose callback holds this object's address.
  stop();
  if (active == this)
    active = nullptr;
}

void KeyRecording::start(Command command) {
  if (active != nullptr && active != this)
    active->stop();
  // Ends this object's own recording too, so that moving to another row of the same page does not
  // leave the first monitor installed.
  stop();
  std::optional<platform::EventMonitors::Token> token = platform::eventMonitors().addLocalKeyDownMonitor(
      [this, command](const platform::MonitoredKey& key) { return handle(command, key); });
  // Without a monitor no key could arrive, so nothing is marked as recording and the button keeps
  // its face.
  if (!token)
    return;
  monitor_ = token;
  recording_ = command;
  active = this;
  // The button's face changes to the hint.
  model_.objectWillChange.fire();
}

void KeyRecording::stop() {
  // Remembered before the reset, so that stopping an idle recording sends no signal. This lets
  // start() and the destructor call stop() freely.
  const bool was = recording_.has_value();
  if (monitor_)
    platform::eventMonitors().removeMonitor(*monitor_);
  // The state is cleared before the signal below, so a listener that looks at it already finds the
  // recording ended.
  monitor_.reset();
  recording_.reset();
  if (active == this)
    active = nullptr;
  if (was)
    model_.objectWillChange.fire();
}

void KeyRecording::drawn(ui::Node& root) {
  // Kept for rowVisible(), which searches this tree again at each key; the root must therefore
  // stay alive while a recording can receive keys.
  root_ = &root;
  if (recording_ && !rowVisible())
    stop();
}

bool KeyRecording::rowVisible() const {
  if (root_ == nullptr || !recording_)
    return false;
  const ui::Node* row = ui::find(*root_, KeyRecorder::identifier(*recording_));
  if (row == nullptr || !ui::reachable(*row))
    return false;
  const ui::Node* window = row->owningWindow();
  // A row whose tree has no window yet counts as visible; otherwise the window must be shown.
  return window == nullptr || window->window().shown;
}

// Returns true for a key the recorder has used up and false for one that should go on.
bool KeyRecording::handle(Command command, const platform::MonitoredKey& key) {
  // A row that went out of sight takes no more keys; this one goes on to the window.
  if (!rowVisible()) {
    stop();
    return false;
  }
  const OlgaeKeyCombo combo(key.keyCode, key.modifierFlags);
  const std::uint64_t modifiers = combo.modifiers;
  // Escape cancels whatever modifiers are held, so it cannot be recorded here.
  if (key.keyCode == kEscape) {
    stop();
    return true;
  }
  // Only a bare delete key clears the shortcut; with a modifier it goes on to the validation below
  // like other keys.
  if ((key.keyCode == kDelete || key.keyCode == kForwardDelete) && modifiers == 0) {
    disable(command);
    stop();
    return true;
  }
  // A refused combination leaves the recording running, so the user can try another key at once.
  if (std::optional<std::string> reason = combo.validationError(OlgaeKeyCombo::Scope::inApp)) {
    platform::beeper().beep();
    model_.status = *reason;
    return true;
  }
  set(command, KeyBinding(key.keyCode,
                          KeyBinding::modifiersOf((modifiers & kShift) != 0, (modifiers & kControl) != 0,
                                                  (modifiers & kOption) != 0, (modifiers & kCommand) != 0)));
  stop();
  return true;
}

void KeyRecording::set(Command command, KeyBinding binding) {
  model_.bindings.modify([&](Settings::Bindings& bindings) {
    // Keeping no entry for a default means the map holds only the user's differences.
    if (command.defaultBinding() == binding)
      bindings.erase(command);
    else
      bindings[command] = binding;
  });
}

void KeyRecording::disable(Command command) {
  // An entry holding nullopt means "no shortcut", which differs from a missing entry, the form
  // set() uses for the default.
  model_.bindings.modify([&](Settings::Bindings& bindings) { bindings[command] = std::nullopt; });
}

std::string KeyRecorder::label(const KeyBinding& binding) {
  const std::uint8_t bits = binding.modifiers;
  return OlgaeKeyCombo(binding.keyCode, (bits & KeyBinding::control) != 0, (bits & KeyBinding::option) != 0,
                       (bits & KeyBinding::shift) != 0, (bits & KeyBinding::command) != 0)
      .display();
}

std::string KeyRecorder::identifier(Command command) {
  return "recorder-" + std::string(command.rawValue());
}

std::unique_ptr<ui::Node> KeyRecorder::body(KeyRecording& recording) const {
  const bool recordingHere = recording.recording() == command;
  std::string shown;
  if (recordingHere)
    shown = kRecordHint;
  else if (std::optional<KeyBinding> binding = model.binding(command))
    shown = label(*binding);
  else
    shown = kNoShortcut;

  auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  row->identifier = identifier(command);
  row->add(ui::label(title));
  row->add(ui::spacer());
  // Copied for the handlers, which outlive this row description; the recording is held by
  // reference and must outlive the drawn nodes.
  const Command each = command;
  auto press = ui::button(shown, [&recording, each] {
    if (recording.recording() == each)
      recording.stop();
    else
      recording.start(each);
  });
  press->identifier = identifier(command) + "-button";
  press->label = title + " 단축키";
  row->add(std::move(press));

  // The menu: the default back, F13 for the candidate key, and no shortcut.
  std::vector<std::string> items;
  // Runs parallel to items: each push to one needs a push to the other. For the candidate command
  // with a default, index 0 restores it, 1 sets F13 and 2 removes the shortcut; without a default
  // the last two become 0 and 1.
  std::vector<std::function<void()>> actions;
  if (std::optional<KeyBinding> fallback = command.defaultBinding()) {
    items.push_back(std::string(kRestoreDefaults) + " (" + label(*fallback) + ")");
    actions.push_back([&recording, each, binding = *fallback] { recording.set(each, binding); });
  }
  if (command == Command::candidate) {
    items.push_back("F13 (키가 있는 키보드)");
    actions.push_back([&recording, each] { recording.set(each, KeyBinding(kF13, 0)); });
  }
  items.push_back(std::string(kNoShortcut));
  actions.push_back([&recording, each] { recording.disable(each); });
  auto menu = ui::popUp(items, -1);
  menu->identifier = identifier(command) + "-menu";
  menu->label = "ellipsis";
  menu->choice().pullsDown = true;
  menu->width = 40;  // the "…" face only
  ui::Node* node = menu.get();
  menu->action = [node, actions] {
    int index = node->choice().selected;
    // Dropping the selection puts the menu back to its initial -1, so no item stays chosen after
    // its action.
    node->choice().selected = -1;
    if (index >= 0 && index < static_cast<int>(actions.size()))
      actions[index]();
  };
  row->add(std::move(menu));
  return row;
}

}  // namespace gareum::app
