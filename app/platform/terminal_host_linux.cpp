// The terminal host: raw terminal input decoded into key events, the line editor as the client
// document, its drawing with the status line, and its Accessibility elements.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/event_tap.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/notifications.h"
#include "platform/panels.h"
#include "platform/terminal_host.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"
#include "platform/text_buffer.h"
#include "platform/utf16.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

// A cell of the terminal in points, for the screen and caret rectangles.
constexpr double kCellWidth = 8;
constexpr double kCellHeight = 16;

char32_t scalarAt(std::u16string_view text, std::size_t& index) {
  char32_t unit = text[index++];
  if (unit >= 0xD800 && unit < 0xDC00 && index < text.size() && text[index] >= 0xDC00 && text[index] < 0xE000)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[index++] - 0xDC00);
  return unit;
}

int scalarColumns(char32_t c) {
  if (c == u'\t')
    return 4;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1160 && c <= 0x11FF) || c == 0x200B ||
      (c >= 0xFE00 && c <= 0xFE0F))
    return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

// What the terminal shows for the character at text[at, end): tabs as spaces, other control
// characters as '?'.
std::string shown(std::u16string_view text, std::size_t at, std::size_t end) {
  char16_t first = text[at];
  if (first == u'\t')
    return "    ";
  if (first < 0x20 || first == 0x7F)
    return "?";
  return toUTF8(text.substr(at, end - at));
}

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

TerminalSize sizeOf(int descriptor) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    return {size.ws_col, size.ws_row};
  return {};
}

// The line editor: the document the input method types into. Reads may come from Accessibility on
// other threads, so the buffer is guarded; everything else runs on the main queue.
class TerminalDocument final : public TextInputClient {
 public:
  TerminalDocument(std::string bundleIdentifier, std::function<void()> changed)
      : bundle_identifier_(std::move(bundleIdentifier)), changed_(std::move(changed)) {}

  std::optional<std::string> bundleIdentifier() override { return bundle_identifier_; }

  void insertText(const std::u16string& text, Range replacementRange) override {
    edit([&](TextBuffer& buffer) { buffer.insert(text, replacementRange); });
  }
  void setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) override {
    edit([&](TextBuffer& buffer) { buffer.setMarked(text, selectionRange, replacementRange); });
  }
  Range selectedRange() override { return snapshot().selection(); }
  Range markedRange() override { return snapshot().marked().value_or(Range{notFound, 0}); }
  std::optional<AttributedString> attributedSubstring(Range range) override {
    std::optional<std::u16string> part = snapshot().substring(range);
    if (!part)
      return std::nullopt;
    return AttributedString{*part, std::nullopt};
  }
  std::int64_t length() override { return static_cast<std::int64_t>(snapshot().text().size()); }
  PropertyDictionary attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) override {
    if (lineHeightRectangle != nullptr) {
      TextBuffer state = snapshot();
      std::int64_t start = state.marked() ? state.marked()->location : state.selection().location;
      *lineHeightRectangle = caretRect(state, start + std::max<std::int64_t>(characterIndex, 0));
    }
    return {};
  }
  ScreenRect firstRect(Range range, Range* actualRange) override {
    TextBuffer state = snapshot();
    Range clamped = state.clamp(range);
    if (actualRange != nullptr)
      *actualRange = {clamped.location,
                      std::min(clamped.length, state.lineEnd(clamped.location) - clamped.location)};
    return caretRect(state, clamped.location);
  }
  void selectInputMode(const std::string& modeID) override {
    std::lock_guard lock(mutex_);
    mode_ = modeID;
  }

  bool hostKey(const Event& event) {
    bool changed = false;
    edit([&](TextBuffer& buffer) { changed = buffer.applyKey(event); });
    return changed;
  }
  void select(Range range) {
    edit([&](TextBuffer& buffer) { buffer.setSelection(range); });
  }

  // The host is gone: changes no longer tell it.
  void detach() {
    std::lock_guard lock(mutex_);
    changed_ = [] {};
  }

  TextBuffer snapshot() const {
    std::lock_guard lock(mutex_);
    return buffer_;
  }

  // Where the editing row sits: the last but one row of the terminal, as the line editor draws at the
  // bottom once the terminal has scrolled.
  void setGeometry(TerminalSize size, int promptColumns) {
    std::lock_guard lock(mutex_);
    size_ = size;
    prompt_columns_ = promptColumns;
  }

 private:
  template <class Change>
  void edit(Change change) {
    std::function<void()> changed;
    {
      std::lock_guard lock(mutex_);
      change(buffer_);
      changed = changed_;
    }
    changed();
  }

  ScreenRect caretRect(const TextBuffer& state, std::int64_t index) const {
    std::lock_guard lock(mutex_);
    index = state.clamp({index, 0}).location;
    std::int64_t start = state.lineStart(index);
    std::u16string_view line(state.text());
    int column = prompt_columns_ + terminalColumns(line.substr(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(index - start)));
    column = std::min(column, size_.columns - 1);
    double height = size_.rows * kCellHeight;
    int row = std::max(size_.rows - 2, 0);
    return {column * kCellWidth, height - (row + 1) * kCellHeight, kCellWidth, kCellHeight};
  }

  const std::string bundle_identifier_;
  std::function<void()> changed_;
  mutable std::mutex mutex_;
  TextBuffer buffer_;
  std::string mode_;
  TerminalSize size_;
  int prompt_columns_ = 0;
};

struct HeldKey {
  std::uint64_t flag;
  std::uint64_t device;
  std::uint16_t keyCode;
};
constexpr HeldKey kHeldKeys[] = {
    {modifier::shift, modifier::leftShiftDevice, key::shift},
    {modifier::control, modifier::leftControlDevice, key::control},
    {modifier::option, modifier::leftOptionDevice, key::option},
    {modifier::command, modifier::leftCommandDevice, key::command},
};

int signal_pipe[2] = {-1, -1};

void onSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
}

class TerminalHost {
 public:
  TerminalHost(ControllerFactory factory,
               TerminalHostOptions options,
               std::string connection,
               std::string bundle)
      : options_(std::move(options)),
        server_(std::move(connection), std::move(bundle), std::move(factory)),
        prompt_columns_(terminalColumns(toUTF16(options_.prompt))) {}

  int run() {
    raw_.emplace(options_.input);
    document_ =
        std::make_shared<TerminalDocument>(options_.documentBundleIdentifier, [this] { scheduleDraw(); });
    offerToTheSystem();
    panels().onChange([this] { scheduleDraw(); });

    status_ = "Ctrl+C: quit";
    server_.focus(document_);
    draw();
    WorkItem input = mainQueue().watchReadable(options_.input, [this] { readInput(); });
    WorkItem signals;
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
      installSignals();
      signals = mainQueue().watchReadable(signal_pipe[0], [this] {
        char drained[16];
        while (::read(signal_pipe[0], drained, sizeof drained) > 0) {
        }
        finish();
      });
    }
    mainQueue().run();
    alive_.reset();
    document_->detach();
    input.cancel();
    signals.cancel();
    escape_timer_.cancel();
    panels().onChange(nullptr);
    withdrawFromTheSystem();
    restoreSignals();
    raw_.reset();
    return 0;
  }

 private:
  void installSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
      struct sigaction previous {};
      ::sigaction(number, &action, &previous);
      previous_signals_.emplace_back(number, previous);
    }
  }

  void restoreSignals() {
    for (auto& [number, previous] : previous_signals_)
      ::sigaction(number, &previous, nullptr);
    previous_signals_.clear();
    for (int& end : signal_pipe)
      if (end >= 0) {
        ::close(end);
        end = -1;
      }
  }

  // The host is the application in front, its terminal the screen, its document the focused element.
  void offerToTheSystem() {
    RunningApplication self{static_cast<std::int32_t>(::getpid()), options_.documentBundleIdentifier,
                            std::nullopt, "Gareum terminal"};
    setHostFrontmostApplication(self);
    updateScreen();
    auto application = std::make_shared<HostElement>();
    auto field = std::make_shared<HostElement>();
    std::weak_ptr<TerminalDocument> weak = document_;
    field->set(std::string(ax_attribute::role), AXValue("AXTextArea"));
    field->set(std::string(ax_attribute::description), AXValue("line editor"));
    field->define(std::string(ax_attribute::value), [weak]() -> std::optional<AXValue> {
      auto document = weak.lock();
      if (!document)
        return std::nullopt;
      return AXValue(toUTF8(document->snapshot().text()));
    });
    field->define(std::string(ax_attribute::numberOfCharacters), [weak]() -> std::optional<AXValue> {
      auto document = weak.lock();
      if (!document)
        return std::nullopt;
      return AXValue(static_cast<std::int64_t>(document->snapshot().text().size()));
    });
    field->define(
        std::string(ax_attribute::selectedTextRange),
        [weak]() -> std::optional<AXValue> {
          auto document = weak.lock();
          if (!document)
            return std::nullopt;
          return AXValue(document->snapshot().selection());
        },
        [weak](const AXValue& value) {
          auto document = weak.lock();
          const Range* range = value.get<Range>();
          if (!document || range == nullptr || !range->found())
            return ax_error::illegalArgument;
          document->select(*range);
          return ax_error::success;
        });
    field->defineParameterized(std::string(ax_attribute::stringForRange),
                               [weak](const AXValue& parameter) -> std::optional<AXValue> {
                                 auto document = weak.lock();
                                 const Range* range = parameter.get<Range>();
                                 if (!document || range == nullptr)
                                   return std::nullopt;
                                 std::optional<std::u16string> part = document->snapshot().substring(*range);
                                 if (!part)
                                   return std::nullopt;
                                 return AXValue(toUTF8(*part));
                               });
    application->set(std::string(ax_attribute::role), AXValue("AXApplication"));
    application->set(std::string(ax_attribute::focusedElement), AXValue(AXElementRef(field)));
    setHostApplicationElement(self.processIdentifier, application);
    workspaceNotificationCenter().post(notice::didActivateApplication, {{"NSApplicationBundleIdentifier",
                                                                         options_.documentBundleIdentifier}});
  }

  void withdrawFromTheSystem() {
    setHostApplicationElement(static_cast<std::int32_t>(::getpid()), nullptr);
    setHostFrontmostApplication(std::nullopt);
    setHostScreens({defaultScreen()});
  }

  void updateScreen() {
    TerminalSize size = sizeOf(options_.output);
    if (size.columns == size_.columns && size.rows == size_.rows && screen_set_)
      return;
    size_ = size;
    screen_set_ = true;
    ScreenRect frame{0, 0, size.columns * kCellWidth, size.rows * kCellHeight};
    setHostScreens({Screen{frame, frame}});
    if (document_)
      document_->setGeometry(size_, prompt_columns_);
  }

  void readInput() {
    char chunk[4096];
    ssize_t count = ::read(options_.input, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
      return;
    if (count <= 0) {
      finish();
      return;
    }
    escape_timer_.cancel();
    pending_.append(chunk, static_cast<std::size_t>(count));
    decode(false);
    if (!pending_.empty())
      escape_timer_ = mainQueue().after(options_.escapeDelay, [this] { decode(true); });
  }

  void decode(bool final) {
    std::size_t used = 0;
    std::vector<TerminalInput> inputs = decodeTerminalInput(pending_, final, used);
    pending_.erase(0, used);
    for (const TerminalInput& input : inputs) {
      if (finishing_)
        return;
      take(input);
    }
  }

  void take(const TerminalInput& input) {
    double time = uptime();
    const KeyboardLayout& us = KeyboardLayout::usANSI();
    switch (input.kind) {
      case TerminalInput::Kind::interrupt:
        finish();
        return;
      case TerminalInput::Kind::key: {
        // The left modifier keys go down before the key and up after it, as on a keyboard.
        std::uint64_t flags = caps_;
        for (const HeldKey& held : kHeldKeys)
          if (input.flags & held.flag) {
            flags |= held.flag | held.device;
            modifierEvent(held.keyCode, flags, time);
          }
        send(keyDownEvent(us, input.keyCode, flags, time));
        for (auto held = std::rbegin(kHeldKeys); held != std::rend(kHeldKeys); ++held)
          if (input.flags & held->flag) {
            flags &= ~(held->flag | held->device);
            modifierEvent(held->keyCode, flags, time);
          }
        return;
      }
      case TerminalInput::Kind::tap: {
        modifierEvent(input.keyCode, caps_ | tapBits(input.keyCode), time);
        modifierEvent(input.keyCode, caps_, time);
        return;
      }
      case TerminalInput::Kind::capsLock:
        caps_ ^= modifier::capsLock;
        modifierEvent(key::capsLock, caps_, time);
        return;
      case TerminalInput::Kind::text: {
        Event event = keyDownEvent(us, key::a, caps_, time);
        event.characters = input.text;
        event.charactersIgnoringModifiers = input.text;
        event.sourceStateID = source_state::privateState;
        send(event);
        return;
      }
    }
  }

  static std::uint64_t tapBits(std::uint16_t keyCode) {
    switch (keyCode) {
      case key::shift:
        return modifier::shift | modifier::leftShiftDevice;
      case key::rightShift:
        return modifier::shift | modifier::rightShiftDevice;
      case key::rightOption:
        return modifier::option | modifier::rightOptionDevice;
      default:
        return modifier::command | modifier::rightCommandDevice;
    }
  }

  void modifierEvent(std::uint16_t keyCode, std::uint64_t flags, double time) {
    send(flagsChangedEvent(keyCode, flags, time));
  }

  // Every event passes the session's taps first; what comes through goes to the input method, and a
  // key it does not consume to the line editor.
  void send(const Event& event) {
    TapEvent tap{event.type == EventType::keyDown ? tap_event::keyDown : tap_event::flagsChanged,
                 event.modifierFlags, event.keyCode, event.isRepeat, event.sourceStateID.value_or(1)};
    feedEventStream(tap, [this, alive = std::weak_ptr<bool>(alive_), event](bool passed) {
      if (alive.expired() || !passed || stopped_)
        return;
      bool consumed = server_.deliver(event, document_);
      if (!consumed && event.type == EventType::keyDown)
        document_->hostKey(event);
      scheduleDraw();
    });
  }

  // Ends after the events already on their way: commits, deactivates, lets the application save.
  void finish() {
    if (finishing_)
      return;
    finishing_ = true;
    feedEventStream(TapEvent{0, 0, 0, false, 1}, [this, alive = std::weak_ptr<bool>(alive_)](bool) {
      if (alive.expired())
        return;
      server_.commitComposition(document_);
      server_.blur();
      stopped_ = true;
      status_.clear();
      draw();
      io::write_all(options_.output, "\r\n\x1b[K");
      if (options_.shutdown)
        options_.shutdown();
      mainQueue().stop();
    });
  }

  // Callable from any thread (a selection written through Accessibility); draws once on the main
  // queue for every burst of changes.
  void scheduleDraw() {
    if (stopped_ || draw_pending_.exchange(true))
      return;
    mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired())
        return;
      draw_pending_ = false;
      if (!stopped_)
        draw();
    });
  }

  std::string statusLine() const {
    if (!panels().shown().empty())
      return panelText(*panels().shown().front().panel);
    return status_;
  }

  // One line of the document as the terminal shows it, marked text underlined (dotted marked text also
  // faint), cut to the columns there are with the caret kept in view; `caretColumn` gets its column.
  std::string renderLine(const TextBuffer& state,
                         std::int64_t start,
                         std::int64_t end,
                         bool withCaret,
                         int& caretColumn) const {
    std::u16string_view text(state.text());
    std::int64_t caret = std::clamp<std::int64_t>(state.selection().location, start, end);
    int room = std::max(size_.columns - prompt_columns_ - 1, 1);
    // Scroll so that the text before the caret fits.
    std::int64_t from = start;
    while (withCaret && from < caret &&
           terminalColumns(
               text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(caret - from))) > room) {
      std::size_t next = static_cast<std::size_t>(from);
      scalarAt(text, next);
      from = static_cast<std::int64_t>(next);
    }
    std::optional<Range> marked = state.marked();
    std::string style = state.markedUnderline() && (*state.markedUnderline() & underline::patternDot) != 0
                            ? "\x1b[4;2m"
                            : "\x1b[4m";
    std::string out;
    int columns = 0;
    bool underlined = false;
    caretColumn = 0;
    std::size_t index = static_cast<std::size_t>(from);
    while (index < static_cast<std::size_t>(end)) {
      if (withCaret && static_cast<std::int64_t>(index) == caret)
        caretColumn = columns;
      bool inMarked = marked && static_cast<std::int64_t>(index) >= marked->location &&
                      static_cast<std::int64_t>(index) < marked->end();
      std::size_t at = index;
      char32_t c = scalarAt(text, index);
      int width = scalarColumns(c);
      if (columns + width > room)
        break;
      if (inMarked != underlined) {
        out += inMarked ? style : "\x1b[0m";
        underlined = inMarked;
      }
      out += shown(text, at, index);
      columns += width;
    }
    if (withCaret && caret >= static_cast<std::int64_t>(index))
      caretColumn = columns;
    if (underlined)
      out += "\x1b[0m";
    return out;
  }

  void draw() {
    updateScreen();
    TextBuffer state = document_->snapshot();
    std::int64_t caret = state.selection().location;
    std::int64_t caretLine = state.lineOf(caret);
    std::string out;
    int column = 0;
    // Lines finished since the last drawing go up into the terminal's history.
    while (drawn_line_ < caretLine) {
      std::int64_t start = 0;
      for (std::int64_t line = 0; line < drawn_line_; ++line)
        start = state.lineEnd(start) + 1;
      out += "\r\x1b[K" + options_.prompt + renderLine(state, start, state.lineEnd(start), false, column) +
             "\r\n";
      ++drawn_line_;
    }
    drawn_line_ = caretLine;
    std::int64_t start = state.lineStart(caret);
    out += "\r\x1b[K" + options_.prompt + renderLine(state, start, state.lineEnd(caret), true, column);
    std::u16string status = toUTF16(statusLine());
    while (terminalColumns(status) > size_.columns - 1 && !status.empty())
      status.pop_back();
    out += "\r\n\x1b[K\x1b[2m" + toUTF8(status) + "\x1b[0m\x1b[A\r";
    int at = prompt_columns_ + column;
    if (at > 0)
      out += "\x1b[" + std::to_string(at) + "C";
    io::write_all(options_.output, out);
  }

  TerminalHostOptions options_;
  // Work still queued when the host ends finds this gone and does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  InputMethodServer server_;
  std::shared_ptr<TerminalDocument> document_;
  const int prompt_columns_;
  TerminalSize size_;
  bool screen_set_ = false;
  std::optional<RawTerminalMode> raw_;
  std::vector<std::pair<int, struct sigaction>> previous_signals_;
  std::string pending_;
  WorkItem escape_timer_;
  std::uint64_t caps_ = 0;
  std::string status_;
  std::int64_t drawn_line_ = 0;
  std::atomic<bool> draw_pending_{false};
  bool finishing_ = false;
  std::atomic<bool> stopped_{false};
};

}  // namespace

int terminalColumns(std::u16string_view text) {
  int columns = 0;
  std::size_t index = 0;
  while (index < text.size())
    columns += scalarColumns(scalarAt(text, index));
  return columns;
}

int runTerminalHost(ControllerFactory factory, TerminalHostOptions options) {
  std::string connection = options.connectionName;
  std::string bundle = options.bundleIdentifier;
  if (connection.empty())
    connection = mainBundle().string("InputMethodConnectionName").value_or("");
  if (bundle.empty())
    bundle = mainBundle().identifier().value_or("");
  if (connection.empty() || bundle.empty())
    return 1;
  TerminalHost host(std::move(factory), std::move(options), std::move(connection), std::move(bundle));
  return host.run();
}

}  // namespace gareum::platform
