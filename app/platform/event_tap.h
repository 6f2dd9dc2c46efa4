// Session event taps: a filter at the head of the session's key event stream, with its callback on a
// thread of its own, that passes or swallows each event before applications see it; and the
// synchronous hand-over from such a thread to the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gareum::platform {

// Event types a tap sees, with the platform's values.
namespace tap_event {
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t disabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t disabledByUserInput = 0xFFFFFFFF;
}  // namespace tap_event

// One low-level event: its type, the event flags and the integer fields a tap reads.
struct TapEvent {
  std::uint32_t type = tap_event::keyDown;
  std::uint64_t flags = 0;
  std::int64_t keyCode = 0;      // field 9
  bool autorepeat = false;       // field 8
  std::int64_t sourceState = 1;  // field 45: 1 typed on a keyboard
  bool followed = false;         // the tap only follows it: nothing waits for its answer
};

enum class TapVerdict { pass, swallow };

// A running tap. Disabled, it lets every event pass without calling back; invalidated, it is gone for
// good and its thread ends.
class EventTapPort {
 public:
  virtual ~EventTapPort() = default;
  virtual bool valid() const = 0;
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual void invalidate() = 0;
};

// Called on the tap's thread for every event of its mask, and with tap_event::disabledByTimeout or
// disabledByUserInput when the system disabled the tap (the event then passes whatever it answers).
using TapCallback = std::function<TapVerdict(EventTapPort& port, const TapEvent& event)>;
// Which events of its mask a tap decides; every other one it only follows: its callback sees it in turn,
// but the stream does not wait for the answer, which counts as pass. Called on the thread that feeds the
// stream, so it reads nothing that only the tap's thread may touch.
using TapDecides = std::function<bool(const TapEvent& event)>;

class EventTaps {
 public:
  virtual ~EventTaps() = default;
  // A session tap at the head of the stream for the event types in `mask` (bit n for type n), its
  // callback on a new thread named `threadName`; none when it cannot be made. Without `decides` it
  // decides every event of its mask.
  virtual std::shared_ptr<EventTapPort> create(std::uint64_t mask,
                                               std::string threadName,
                                               TapCallback callback,
                                               TapDecides decides) = 0;
  std::shared_ptr<EventTapPort> create(std::uint64_t mask, std::string threadName, TapCallback callback) {
    return create(mask, std::move(threadName), std::move(callback), {});
  }
};

EventTaps& eventTaps();
// Installs `taps`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
EventTaps* installEventTaps(EventTaps* taps);

// The session's event stream, fed by the host with every key event before applications get it: each
// valid, enabled tap whose mask takes the event sees it on its own thread (the newest tap first); then
// `delivered` runs on the main queue with whether the event passed every tap. Events keep their order.
// A host on the main queue never waits for a tap, so taps may hand work to the main queue; an event that
// no tap decides, fed on the main queue with none before it still on its way, is delivered before
// feedEventStream returns.
void feedEventStream(const TapEvent& event, std::function<void(bool passed)> delivered);
// The same for a receiver that is costly to keep: when the event is delivered before feedEventStream
// returns `now` gets it and `keep` is not called; otherwise `keep` makes, once, the receiver that gets it.
void feedEventStream(const TapEvent& event,
                     const std::function<void(bool passed)>& now,
                     const std::function<std::function<void(bool passed)>()>& keep);
// Disables `port` as the system does when its callback was too slow, and tells its callback.
void disableTap(EventTapPort& port, std::uint32_t reason = tap_event::disabledByTimeout);

// Runs `work` on the main queue and waits for its answer: the tap thread's synchronous hand-over. On
// the main queue itself it runs at once.
bool answerOnMainQueue(const std::function<bool()>& work);

}  // namespace gareum::platform
