// The typing driver.
#include "platform/typing_driver_fake.h"

#include "platform/fake_log.h"
#include "platform/fatal_error.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue_fake.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

// The flag bits a modifier key holds while it is down.
std::uint64_t modifierBits(std::uint16_t keyCode) {
  // Every key but function gives two bits: the generic modifier and the one for its side, so the
  // left and right keys can be told apart when one is released. Caps Lock is not among the cases
  // and ends in the fatal error; toggleCapsLock() flips its bit itself.
  switch (keyCode) {
    case key::shift:
      return modifier::shift | modifier::leftShiftDevice;
    case key::rightShift:
      return modifier::shift | modifier::rightShiftDevice;
    case key::command:
      return modifier::command | modifier::leftCommandDevice;
    case key::rightCommand:
      return modifier::command | modifier::rightCommandDevice;
    case key::option:
      return modifier::option | modifier::leftOptionDevice;
    case key::rightOption:
      return modifier::option | modifier::rightOptionDevice;
    case key::control:
      return modifier::control | modifier::leftControlDevice;
    case key::rightControl:
      return modifier::control | modifier::rightControlDevice;
    case key::function:
      return modifier::function;
    default:
      fatalError("not a modifier key");
  }
}

// The flags with the device bits of the remaining keys deciding which generic bits stay.
std::uint64_t withoutKey(std::uint64_t held, std::uint64_t bits) {
  // The low 16 bits tell which physical key is down, the higher ones which modifier is in effect.
  // With both Shift keys held, releasing the left one clears leftShiftDevice, but rightShiftDevice
  // is still set, so the generic shift bit stays; releasing the right one then clears it too.
  std::uint64_t device = bits & 0xFFFF;
  std::uint64_t generic = bits & ~std::uint64_t{0xFFFF};
  held &= ~device;
  struct Pair {
    std::uint64_t generic, devices;
  };
  constexpr Pair kPairs[] = {
      {modifier::shift, modifier::leftShiftDevice | modifier::rightShiftDevice},
      {modifier::command, modifier::leftCommandDevice | modifier::rightCommandDevice},
      {modifier::option, modifier::leftOptionDevice | modifier::rightOptionDevice},
      {modifier::control, modifier::leftControlDevice | modifier::rightControlDevice},
      {modifier::function, 0},
  };
  // The function pair has no device bits, so its test for remaining keys finds none and the
  // generic bit goes at once.
  for (const Pair& pair : kPairs)
    if ((generic & pair.generic) != 0 && (held & pair.devices) == 0)
      held &= ~pair.generic;
  return held;
}

}  // namespace

// The server and the queue are only referred to and must outlive the driver; the document is
// shared.
TypingDriver::TypingDriver(InputMethodServer& server,
                           std::shared_ptr<SimDocument> document,
                           FakeMainQueue* queue)
    : server_(server), document_(std::move(document)), queue_(queue) {}

// The clock moves before the time is read, so an event's timestamp includes the interval that
// precedes it. Without a queue the interval has no effect.
double TypingDriver::tick() {
  if (queue_ != nullptr && key_interval_ > 0)
    queue_->advance(key_interval_);
  return uptime();
}

void TypingDriver::settle() {
  if (queue_ != nullptr)
    queue_->runUntilIdle();
}

void TypingDriver::focus() {
  server_.focus(document_);
  settle();
}

void TypingDriver::blur() {
  server_.blur();
  settle();
}

bool TypingDriver::send(const Event& event) {
  // The controller sees the event first, and its answer decides whether the host does. Flags
  // changes and clicks never reach hostKey(), and work still queued at the end runs in settle(),
  // after the host's edit.
  bool consumed = server_.deliver(event, document_);
  record(delivered_, Delivered{event, consumed});
  if (!consumed && event.type == EventType::keyDown)
    document_->hostKey(event);
  settle();
  return consumed;
}

bool TypingDriver::press(std::uint16_t keyCode, std::uint64_t flags, bool isRepeat) {
  // `flags` count for this press only; held_ is left as it was.
  double time = tick();
  return send(keyDownEvent(KeyboardLayout::usANSI(), keyCode, held_ | flags, time, isRepeat));
}

int TypingDriver::type(std::string_view text) {
  int consumed = 0;
  for (char16_t unit : toUTF16(text)) {
    std::uint16_t keyCode;
    bool shift = false;
    if (unit == u'\n') {
      keyCode = key::return_;
    } else if (unit == u'\t') {
      keyCode = key::tab;
    } else if (unit == u'\b') {
      keyCode = key::delete_;
    } else {
      std::optional<KeyboardLayout::Stroke> stroke = KeyboardLayout::usANSI().strokeFor(unit);
      if (!stroke)
        fatalError("no key of the US layout types this character");
      keyCode = stroke->keyCode;
      // A Shift that is already held serves the character as it is, and is not released after it.
      shift = stroke->shift && (held_ & modifier::shift) == 0;
    }
    // Shift going down and up are events of their own, each with its own tick: at an interval of
    // 0.1 s, "A" moves the clock by 0.3 s and adds three events to delivered(), yet counts at most
    // once in the result.
    if (shift)
      modifierDown(key::shift);
    consumed += press(keyCode) ? 1 : 0;
    if (shift)
      modifierUp(key::shift);
  }
  return consumed;
}

bool TypingDriver::inject(std::string_view text) {
  // The event starts as a press of the A key; its characters are then replaced, so the whole text
  // travels in one key-down.
  Event event = keyDownEvent(KeyboardLayout::usANSI(), key::a, held_, tick());
  event.characters = event.charactersIgnoringModifiers = toUTF16(text);
  event.sourceStateID = source_state::privateState;
  return send(event);
}

bool TypingDriver::changeFlags(std::uint16_t keyCode, std::uint64_t flags) {
  // held_ changes first because a flags-changed event carries the state after the change.
  held_ = flags;
  double time = tick();
  return send(flagsChangedEvent(keyCode, held_, time));
}

bool TypingDriver::modifierDown(std::uint16_t keyCode) {
  return changeFlags(keyCode, held_ | modifierBits(keyCode));
}

bool TypingDriver::modifierUp(std::uint16_t keyCode) {
  return changeFlags(keyCode, withoutKey(held_, modifierBits(keyCode)));
}

bool TypingDriver::toggleCapsLock() {
  // The lock bit stays in held_ until the next toggle, so the events in between carry it.
  return changeFlags(key::capsLock, held_ ^ modifier::capsLock);
}

bool TypingDriver::click(EventType type) {
  Event event;
  event.type = type;
  event.modifierFlags = held_;
  event.timestamp = tick();
  // The pointer is put at the caret, halfway up its height: a caret at (100, 200) and 20 high
  // gives (100, 210). The driver itself leaves the selection where it is.
  ScreenRect caret = document_->rectAt(document_->selection().location);
  event.location = {caret.x, caret.y + caret.height / 2};
  return send(event);
}

void TypingDriver::commitComposition() {
  // This goes straight to the server without an event, so delivered() does not show it; the same
  // holds for selectMode().
  server_.commitComposition(document_);
  settle();
}

void TypingDriver::selectMode(const std::string& modeID) {
  server_.selectMode(modeID, document_);
  settle();
}

}  // namespace gareum::platform
