// The terminal host: raw terminal input decoded into key events and pastes, the drawing of the line
// editor (terminal_host_document.h) with the status line, the overlays in front of it, and its
// Accessibility elements.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "io.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/characters.h"
#include "platform/event_tap.h"
#include "platform/hid.h"
#include "platform/key_codes.h"
#include "platform/key_path.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/notifications.h"
#include "platform/panels.h"
#include "platform/process_info.h"
#include "platform/terminal_host.h"
#include "platform/terminal_host_document.h"
#include "platform/terminal_host_line.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_menu.h"
#include "platform/terminal_screen.h"
#include "platform/text_buffer.h"
#include "platform/utf16.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

// While an overlay is in front it is drawn again this often, as what it shows changes on its own.
constexpr double kOverlayRedraw = 0.05;
// Said in place of opening an address or a file, before what would have opened.
constexpr std::string_view kNotOpened = "터미널에서는 열지 않습니다 · ";

TerminalSize sizeOf(int descriptor) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    return {size.ws_col, size.ws_row};
  return {};
}

// Set when the terminal's size may have changed since it was last read.
std::atomic<bool> resized{true};
// The pipe the signal writes to, which the main queue watches so that the screen is drawn again at
// once; made once and kept open, as a signal may be handled on another thread while a watch ends.
struct ResizeNotice {
  int ends[2] = {-1, -1};
};
const ResizeNotice& resizeNotice() {
  static const ResizeNotice notice = [] {
    ResizeNotice made;
    if (::pipe2(made.ends, O_CLOEXEC | O_NONBLOCK) != 0)
      made.ends[0] = made.ends[1] = -1;
    return made;
  }();
  return notice;
}
std::atomic<int> resize_notice{-1};

void onResize(int) {
  resized.store(true, std::memory_order_relaxed);
  const int saved = errno;
  if (const int notice = resize_notice.load(std::memory_order_relaxed); notice >= 0) {
    [[maybe_unused]] ssize_t written = ::write(notice, "", 1);  // a full pipe has a notice already
  }
  errno = saved;
}

// While it lives, the terminal's size is read again only after SIGWINCH (or SIGCONT, back in front
// after a stop) says it may have changed, and the signal makes `descriptor()` readable. The kernel
// sends the signal to the foreground of a controlling terminal only: any other descriptor is asked at
// every drawing.
class ResizeWatch {
 public:
  explicit ResizeWatch(int descriptor)
      : follows_(::isatty(descriptor) == 1 && ::tcgetpgrp(descriptor) == ::getpgrp()) {
    resized.store(true);
    if (!follows_)
      return;
    notice_ = resizeNotice().ends[0];
    resize_notice.store(resizeNotice().ends[1]);
    struct sigaction action {};
    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, &previous_winch_);
    ::sigaction(SIGCONT, &action, &previous_cont_);
  }
  ~ResizeWatch() {
    if (!follows_)
      return;
    ::sigaction(SIGWINCH, &previous_winch_, nullptr);
    ::sigaction(SIGCONT, &previous_cont_, nullptr);
  }
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;

  // Whether the size has to be read now.
  bool due() const { return !follows_ || resized.exchange(false, std::memory_order_relaxed); }
  // Readable after a signal; -1 when no signal is followed.
  int descriptor() const { return notice_; }
  void takeNotices() const {
    char drained[64];
    while (::read(notice_, drained, sizeof drained) > 0) {
    }
  }

 private:
  const bool follows_;
  int notice_ = -1;
  struct sigaction previous_winch_ {};
  struct sigaction previous_cont_ {};
};

bool isHigh(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLow(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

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

// A status line cut to `columns`, dim, its highlighted runs in reverse video.
std::string statusBytes(const std::vector<PanelRun>& runs, int columns) {
  std::string out = "\x1b[2m";
  int used = 0;
  for (const PanelRun& run : runs) {
    std::u16string text = toUTF16(run.text);
    std::size_t fits = 0;
    for (std::size_t index = 0; index < text.size();) {
      std::size_t next =
          index + (isHigh(text[index]) && index + 1 < text.size() && isLow(text[index + 1]) ? 2 : 1);
      int width = columnsBetween(text, static_cast<std::int64_t>(index), static_cast<std::int64_t>(next), 4);
      if (used + width > columns)
        break;
      used += width;
      fits = index = next;
    }
    if (fits == 0)
      continue;
    std::string shown = toUTF8(std::u16string_view(text).substr(0, fits));
    out += run.highlighted ? "\x1b[0;7m" + shown + "\x1b[0;2m" : shown;
    if (fits < text.size())
      break;
  }
  return out + "\x1b[0m";
}

class TerminalHost;
TerminalHost* running_host = nullptr;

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
    pastes_.emplace(options_.output);
    resize_.emplace(options_.output);
    // From the moment the terminal is raw, a signal ends the host as Ctrl+C does.
    std::optional<TerminalSignals> signals;
    signals.emplace([this] { finish(); });
    std::optional<TerminalClipboard> clipboard;
    clipboard.emplace(options_.output);
    reader_.emplace(options_.input, options_.escapeDelay, options_.pasteDelay, true,
                    [this](std::vector<TerminalInput>& inputs) { decoded(inputs); });
    document_ =
        std::make_shared<TerminalDocument>(options_.documentBundleIdentifier, [this] { scheduleDraw(); });
    client_ = document_;
    offerToTheSystem();
    panels().onChange([this] { scheduleDraw(); });
    const bool drewFrames = panels().drawsFrames();
    panels().setDrawsFrames(false);  // the status line shows a panel's text
    running_host = this;

    server_.focus(document_);
    draw();
    WorkItem input = mainQueue().watchReadable(options_.input, [this] { readInput(); });
    // A terminal made larger or smaller is drawn again at once, not at the next key.
    WorkItem resizing;
    if (resize_->descriptor() >= 0)
      resizing = mainQueue().watchReadable(resize_->descriptor(), [this] {
        resize_->takeNotices();
        scheduleDraw();
      });
    mainQueue().run();
    running_host = nullptr;
    alive_.reset();
    document_->detach();
    input.cancel();
    resizing.cancel();
    reader_.reset();
    clipboard.reset();
    signals.reset();
    overlay_timer_.cancel();
    overlays_.clear();
    panels().onChange(nullptr);
    panels().setDrawsFrames(drewFrames);
    withdrawFromTheSystem();
    resize_.reset();
    pastes_.reset();
    raw_.reset();
    return 0;
  }

  // A new overlay goes in front; drawn on the next turn.
  void present(std::shared_ptr<TerminalOverlay> overlay) {
    if (finishing_)
      return;
    overlays_.push_back(std::move(overlay));
    if (overlay_timer_.empty() || overlay_timer_.cancelled())
      overlay_timer_ = mainQueue().every(kOverlayRedraw, [this] { feedOverlays(); });
    scheduleDraw();
  }

 private:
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
      return AXValue(document->read([](const TextBuffer& state) { return toUTF8(state.text()); }));
    });
    field->define(std::string(ax_attribute::numberOfCharacters), [weak]() -> std::optional<AXValue> {
      auto document = weak.lock();
      if (!document)
        return std::nullopt;
      return AXValue(document->length());
    });
    field->define(
        std::string(ax_attribute::selectedTextRange),
        [weak]() -> std::optional<AXValue> {
          auto document = weak.lock();
          if (!document)
            return std::nullopt;
          return AXValue(document->selectedRange());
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
                                 std::optional<std::u16string> part = document->substring(*range);
                                 if (!part)
                                   return std::nullopt;
                                 return AXValue(toUTF8(*part));
                               });
    application->set(std::string(ax_attribute::role), AXValue("AXApplication"));
    application->set(std::string(ax_attribute::focusedElement), AXValue(AXElementRef(field)));
    setHostApplicationElement(self.processIdentifier, application);
    setHostOpenRequests([alive = std::weak_ptr<TerminalHost*>(alive_)](const std::string& target) {
      auto tell = [alive, target] {
        if (std::shared_ptr<TerminalHost*> host = alive.lock())
          (*host)->notOpened(target);
      };
      if (mainQueue().isCurrent())
        tell();
      else
        mainQueue().async(tell);
    });
    workspaceNotificationCenter().post(notice::didActivateApplication, {{"NSApplicationBundleIdentifier",
                                                                         options_.documentBundleIdentifier}});
  }

  void withdrawFromTheSystem() {
    setHostOpenRequests(nullptr);
    setHostApplicationElement(static_cast<std::int32_t>(::getpid()), nullptr);
    setHostFrontmostApplication(std::nullopt);
    setHostScreens({defaultScreen()});
  }

  // An address or a file the application asked to open, which this machine does not open: the status
  // line says so, with the home folder as "~", until the next key.
  void notOpened(const std::string& target) {
    std::string shown = target;
    const std::string home = processInfo().homeFolder();
    if (home.size() > 1 && shown.starts_with(home) &&
        (shown.size() == home.size() || shown[home.size()] == '/'))
      shown = "~" + shown.substr(home.size());
    host_notice_ = std::string(kNotOpened) + shown;
    scheduleDraw();
  }

  GAREUM_KEY_PATH void updateScreen() {
    if (screen_set_ && resize_ && !resize_->due())
      return;
    TerminalSize size = sizeOf(options_.output);
    if (size.columns == size_.columns && size.rows == size_.rows && screen_set_)
      return;
    size_ = size;
    screen_set_ = true;
    status_shown_.reset();  // a terminal of another size may have moved or cut what it showed
    ScreenRect frame{0, 0, size.columns * kTerminalCellWidth, size.rows * kTerminalCellHeight};
    setHostScreens({Screen{frame, frame}});
    if (document_)
      document_->setGeometry(size_, prompt_columns_);
  }

  // Kept out of line: scripts/key-cost counts a key from here.
  [[gnu::noinline]] GAREUM_KEY_PATH void readInput() {
    // The keys of the last read go first, and the end of the input after them.
    if (!waiting_.empty())
      return;
    if (!reader_->read())
      finish();
  }

  GAREUM_KEY_PATH void decoded(std::vector<TerminalInput>& inputs) {
    // A key read alone while none waits, as typing comes, is taken without passing the waiting list.
    if (inputs.size() == 1 && waiting_.empty() && !waiting_turn_) {
      taking_ = true;
      TerminalInput input = std::move(inputs.front());
      if (!finishing_)
        take(input);
      afterTaking();
      return;
    }
    waiting_.insert(waiting_.end(), std::make_move_iterator(inputs.begin()),
                    std::make_move_iterator(inputs.end()));
    if (!waiting_turn_)
      takeWaiting();
  }

  // Hands on the first key read and not taken yet. The other keys of one read (typed ahead, or pasted)
  // follow one to a turn of the main queue, after the timers then due, as separate key events do on a
  // Mac: what a key left to run right after it (a correction of the word it ended) runs before the next.
  GAREUM_KEY_PATH void takeWaiting() {
    taking_ = true;
    if (!waiting_.empty() && !finishing_) {
      TerminalInput input = std::move(waiting_.front());
      waiting_.pop_front();
      take(input);
    }
    afterTaking();
  }

  // After a key was taken: the next one waiting on a later turn, or else the drawing.
  GAREUM_KEY_PATH void afterTaking() {
    taking_ = false;
    if (finishing_)
      waiting_.clear();
    if (!waiting_.empty()) {
      waiting_turn_ = true;
      mainQueue().after(0, [alive = std::weak_ptr<TerminalHost*>(alive_)] {
        if (std::shared_ptr<TerminalHost*> host = alive.lock()) {
          (*host)->waiting_turn_ = false;
          (*host)->takeWaiting();
        }
      });
      return;
    }
    // The keys just read are drawn before the work they queued runs, which would only delay them.
    if (draw_pending_.exchange(false) && !stopped_)
      draw();
  }

  // The Caps Lock lock is the HID system's: what the input method sets there is what the next key has.
  GAREUM_KEY_PATH static std::uint64_t capsBit() {
    return hid().capsLockState().value_or(false) ? modifier::capsLock : 0;
  }

  GAREUM_KEY_PATH void take(const TerminalInput& input) {
    if (input.kind == TerminalInput::Kind::interrupt) {
      finish();
      return;
    }
    // What was typed after a notice of the host's own was seen.
    host_notice_.clear();
    // While the menu is on its way or an overlay is in front, keys wait for it in order.
    if (menu_pending_ || !overlays_.empty()) {
      overlay_keys_.push_back(input);
      feedOverlays();
      return;
    }
    double time = uptime();
    const KeyboardLayout& us = KeyboardLayout::usANSI();
    switch (input.kind) {
      case TerminalInput::Kind::interrupt:
        return;
      case TerminalInput::Kind::key: {
        // The left modifier keys go down before the key and up after it, as on a keyboard.
        std::uint64_t flags = capsBit();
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
        modifierEvent(input.keyCode, capsBit() | tapBits(input.keyCode), time);
        modifierEvent(input.keyCode, capsBit(), time);
        return;
      }
      case TerminalInput::Kind::capsLock: {
        bool on = !hid().capsLockState().value_or(false);
        hid().setCapsLockState(on);
        modifierEvent(key::capsLock, on ? modifier::capsLock : 0, time);
        return;
      }
      case TerminalInput::Kind::menu:
        openMenu();
        return;
      case TerminalInput::Kind::text: {
        Event event = keyDownEvent(us, key::a, capsBit(), time);
        event.characters = input.text;
        event.charactersIgnoringModifiers = input.text;
        event.sourceStateID = source_state::privateState;
        send(event);
        return;
      }
      case TerminalInput::Kind::paste:
        paste(input.text);
        return;
    }
  }

  // A paste goes into the line as a paste goes into a document, not through the input method: after
  // the keys already on their way, the word in progress is committed and the text replaces the
  // selection.
  void paste(const std::u16string& text) {
    feedEventStream(TapEvent{0, 0, 0, false, 1},
                    [this, text, alive = std::weak_ptr<TerminalHost*>(alive_)](bool) {
                      if (alive.expired() || stopped_ || finishing_)
                        return;
                      server_.commitComposition(document_);
                      document_->insertText(text, Range::none());
                    });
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
  GAREUM_KEY_PATH void send(const Event& event) {
    TapEvent tap{event.type == EventType::keyDown ? tap_event::keyDown : tap_event::flagsChanged,
                 event.modifierFlags, event.keyCode, event.isRepeat, event.sourceStateID.value_or(1)};
    // Delivered at once (the common case) the event is handed on from here; only one that waits for a
    // tap is copied into its receiver.
    feedEventStream(
        tap, [&](bool passed) { handOn(event, passed); },
        [&]() -> std::function<void(bool)> {
          return [this, alive = std::weak_ptr<TerminalHost*>(alive_), event](bool passed) {
            if (!alive.expired())
              handOn(event, passed);
          };
        });
  }

  GAREUM_KEY_PATH void handOn(const Event& event, bool passed) {
    if (!passed || stopped_)
      return;
    bool consumed = server_.deliver(event, client_);
    if (!consumed && event.type == EventType::keyDown)
      document_->hostKey(event);
    scheduleDraw();
  }

  // A click on the input method's icon, after the keys already on their way: the word in progress is
  // committed and the controller's input menu comes in front. Keys typed meanwhile wait for it.
  void openMenu() {
    menu_pending_ = true;
    feedEventStream(TapEvent{0, 0, 0, false, 1}, [this, alive = std::weak_ptr<TerminalHost*>(alive_)](bool) {
      if (alive.expired() || stopped_)
        return;
      menu_pending_ = false;
      server_.commitComposition(document_);
      if (std::shared_ptr<Menu> menu = server_.menu(document_))
        present(terminalMenu(std::move(menu)));
      feedOverlays();
    });
  }

  // Drops the overlays that closed, hands the waiting keys to the one in front (the line gets them
  // once none is left) and draws.
  void feedOverlays() {
    while (true) {
      std::erase_if(overlays_,
                    [](const std::shared_ptr<TerminalOverlay>& overlay) { return !overlay->isOpen(); });
      if (overlay_keys_.empty() || menu_pending_ || finishing_)
        break;
      if (overlays_.empty()) {
        std::deque<TerminalInput> rest;
        rest.swap(overlay_keys_);
        for (const TerminalInput& input : rest)
          take(input);
        break;
      }
      std::shared_ptr<TerminalOverlay> front = overlays_.back();
      if (front->holds(overlay_keys_.front()))
        break;
      TerminalInput next = overlay_keys_.front();
      overlay_keys_.pop_front();
      // A window types a paste into its field as text that no key types.
      if (next.kind == TerminalInput::Kind::paste)
        next.kind = TerminalInput::Kind::text;
      front->take(next);
    }
    if (overlays_.empty())
      overlay_timer_.cancel();
    if (!stopped_)
      draw();
  }

  // Ends after the events already on their way: commits, deactivates, lets the application save.
  void finish() {
    if (finishing_)
      return;
    finishing_ = true;
    feedEventStream(TapEvent{0, 0, 0, false, 1}, [this, alive = std::weak_ptr<TerminalHost*>(alive_)](bool) {
      if (alive.expired())
        return;
      overlays_.clear();
      server_.commitComposition(document_);
      server_.blur();
      stopped_ = true;
      finishing_status_ = true;
      draw();
      io::write_all(options_.output, "\r\n\x1b[K");
      if (options_.shutdown)
        options_.shutdown();
      mainQueue().stop();
    });
  }

  // Callable from any thread (a selection written through Accessibility); draws once on the main
  // queue for every burst of changes.
  GAREUM_KEY_PATH void scheduleDraw() {
    if (stopped_ || draw_pending_.exchange(true))
      return;
    // A key being taken on the main queue is drawn once it was taken (afterTaking), with no task.
    if (mainQueue().isCurrent() && taking_)
      return;
    // The task holds only the weak pointer, small enough to need no allocation of its own.
    mainQueue().async([alive = std::weak_ptr<TerminalHost*>(alive_)] {
      std::shared_ptr<TerminalHost*> host = alive.lock();
      if (!host)
        return;
      TerminalHost& self = **host;
      // Keys still waiting draw once the last of them is taken; nothing is left to draw when the keys
      // that asked for it were drawn as they were read.
      if (!self.waiting_.empty())
        return;
      if (self.draw_pending_.exchange(false) && !self.stopped_)
        self.draw();
    });
  }

  std::vector<PanelRun> statusRuns() const {
    if (finishing_status_)
      return {};
    if (!panels().shown().empty())
      return panelRuns(*panels().shown().front().panel);
    if (!host_notice_.empty())
      return {{host_notice_, false}};
    std::string idle = options_.idleStatus ? options_.idleStatus(size_.columns - 1) : std::string();
    return {{idle.empty() ? std::string("Ctrl+C: quit") : idle, false}};
  }

  GAREUM_KEY_PATH void draw() {
    updateScreen();
    std::erase_if(overlays_,
                  [](const std::shared_ptr<TerminalOverlay>& overlay) { return !overlay->isOpen(); });
    if (!overlays_.empty() && !stopped_) {
      drawOverlay(*overlays_.back());
      return;
    }
    std::string& out = frame_;
    out.clear();
    if (alternate_)
      leaveOverlays(out);
    appendLine(out);
    io::write_all(options_.output, out);
  }

  // Back from the overlays: the screen as it was, the cursor where it was.
  [[gnu::noinline]] void leaveOverlays(std::string& out) {
    out += "\x1b[?25h\x1b[?1049l";
    alternate_ = false;
    overlay_shown_.clear();
    status_shown_.reset();
  }

  void drawOverlay(TerminalOverlay& overlay) {
    std::string screen = overlay.screen(size_.columns, size_.rows);
    // A notice of the host's own takes the bottom row until the next key.
    if (!host_notice_.empty())
      screen += "\x1b[" + std::to_string(size_.rows) + ";1H\x1b[2K" +
                statusBytes({{host_notice_, false}}, size_.columns - 1);
    std::string out;
    if (!alternate_) {
      out += "\x1b[?1049h\x1b[?25l";
      alternate_ = true;
      overlay_shown_.clear();
    }
    if (screen != overlay_shown_) {
      overlay_shown_ = screen;
      out += "\x1b[H\x1b[2J";
      for (char c : screen)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    if (!out.empty())
      io::write_all(options_.output, out);
  }

  // The line with the caret (lines finished since the last drawing go up into the terminal's
  // history first) and the status line under it; the cursor at the caret.
  GAREUM_KEY_PATH void appendLine(std::string& out) {
    const int room = std::max(size_.columns - prompt_columns_ - 1, 1);
    DrawnLine& current = caret_line_;
    document_->drawCaretLine([&](const TextBuffer& state, std::int64_t caret) {
      std::int64_t caretLine = state.lineOf(caret);
      if (drawn_line_ < caretLine)
        appendFinishedLines(out, state, caretLine, room);
      drawn_line_ = caretLine;
      platform::drawCaretLine(state, caret, room, current);
      return current.from;
    });
    out += "\r\x1b[K";
    out += options_.prompt;
    out += current.bytes;
    out += "\r\n";
    // The status row is written again only when what it shows changed since it was drawn there.
    const std::string& status = statusLine(size_.columns - 1);
    if (status_shown_ != status_version_) {
      out += "\x1b[J";  // to the end of the screen: rows a narrower terminal wrapped it onto go too
      out += status;
      status_shown_ = status_version_;
    }
    out += "\x1b[A\r";
    int at = prompt_columns_ + current.caretColumn;
    if (at > 0) {
      // "ESC [ <at> C", the digits written from the last.
      char sequence[16];
      char* first = std::end(sequence);
      *--first = 'C';
      for (; at > 0; at /= 10)
        *--first = static_cast<char>('0' + at % 10);
      *--first = '[';
      *--first = '\x1b';
      out.append(first, std::end(sequence));
    }
  }

  // The lines finished since the last drawing, up to the caret's, as they go up into the history.
  [[gnu::noinline]] void appendFinishedLines(std::string& out,
                                             const TextBuffer& state,
                                             std::int64_t caretLine,
                                             int room) {
    std::int64_t start = 0;
    for (std::int64_t line = 0; line < drawn_line_; ++line)
      start = state.lineEnd(start) + 1;
    for (; drawn_line_ < caretLine; ++drawn_line_) {
      out += "\r\x1b[K" + options_.prompt + drawLineFrom(state, start, room).bytes + "\r\n";
      start = state.lineEnd(start) + 1;
    }
    status_shown_.reset();  // the lines written over the status row moved it down
  }

  // The status line's bytes, made again only when its runs or its width changed. While no panel shows
  // anything the idle text is compared with the runs drawn last without making runs of it.
  GAREUM_KEY_PATH const std::string& statusLine(int columns) {
    if (!finishing_status_ && panels().shown().empty() && host_notice_.empty()) {
      std::string idle = options_.idleStatus ? options_.idleStatus(columns) : std::string();
      std::string_view text = idle.empty() ? std::string_view("Ctrl+C: quit") : std::string_view(idle);
      const bool same =
          status_runs_.size() == 1 && !status_runs_.front().highlighted && status_runs_.front().text == text;
      if (same && columns == status_columns_ && !status_bytes_.empty())
        return status_bytes_;
      return idleStatusLine(text, columns);
    }
    return statusLine(statusRuns(), columns);
  }

  [[gnu::noinline]] const std::string& idleStatusLine(std::string_view text, int columns) {
    return statusLine(std::vector<PanelRun>{{std::string(text), false}}, columns);
  }

  [[gnu::noinline]] const std::string& statusLine(std::vector<PanelRun> runs, int columns) {
    if (runs != status_runs_ || columns != status_columns_ || status_bytes_.empty()) {
      std::string bytes = statusBytes(runs, columns);
      if (bytes != status_bytes_) {
        status_bytes_ = std::move(bytes);
        ++status_version_;
      }
      status_runs_ = std::move(runs);
      status_columns_ = columns;
    }
    return status_bytes_;
  }

  TerminalHostOptions options_;
  // Work still queued when the host ends finds this gone and does nothing.
  std::shared_ptr<TerminalHost*> alive_ = std::make_shared<TerminalHost*>(this);
  InputMethodServer server_;
  std::shared_ptr<TerminalDocument> document_;
  // The document as the server's client, so that a key is delivered without a pointer made for it.
  std::shared_ptr<Sender> client_;
  const int prompt_columns_;
  TerminalSize size_;
  bool screen_set_ = false;
  std::optional<RawTerminalMode> raw_;
  std::optional<PasteMarking> pastes_;
  std::optional<ResizeWatch> resize_;
  std::optional<TerminalReader> reader_;
  std::vector<PanelRun> status_runs_;
  int status_columns_ = 0;
  std::string status_bytes_;
  // Which status_bytes_ it is: counted up each time they change.
  std::uint64_t status_version_ = 0;
  // Which status_bytes_ the status row shows as this host last wrote it; unknown once something else
  // may have drawn there.
  std::optional<std::uint64_t> status_shown_;
  // Keys read and not handed on yet, and whether a turn of the main queue is due to take the next.
  std::deque<TerminalInput> waiting_;
  bool waiting_turn_ = false;
  // While a key is taken, up to afterTaking(); the main queue's alone.
  bool taking_ = false;
  std::int64_t drawn_line_ = 0;
  std::atomic<bool> draw_pending_{false};
  bool finishing_ = false;
  bool finishing_status_ = false;
  std::atomic<bool> stopped_{false};
  // The overlays, the front one last, and the keys waiting for them.
  std::vector<std::shared_ptr<TerminalOverlay>> overlays_;
  std::deque<TerminalInput> overlay_keys_;
  bool menu_pending_ = false;
  WorkItem overlay_timer_;
  bool alternate_ = false;
  std::string overlay_shown_;
  // What the host itself has to say (an open request it did not carry out); empty when nothing.
  std::string host_notice_;
  // What the last drawing wrote, kept for the room it has.
  DrawnLine caret_line_;
  std::string frame_;
};

}  // namespace

int terminalColumns(std::u16string_view text) {
  return columnsBetween(text, 0, static_cast<std::int64_t>(text.size()), std::numeric_limits<int>::max() - 4);
}

bool presentOnTerminal(std::shared_ptr<TerminalOverlay> overlay) {
  if (running_host == nullptr || !overlay)
    return false;
  running_host->present(std::move(overlay));
  return true;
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
