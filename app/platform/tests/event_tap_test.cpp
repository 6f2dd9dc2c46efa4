// Session event taps: callbacks on the tap's own thread, swallowing, order, the hand-over to the main
// queue, disabled and invalidated taps, and refused creation.
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/event_tap.h"
#include "platform/event_tap_fake.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform::event_tap_test {
namespace {

// Feeds key events to a tap and checks which come out the other side. A tap's callback runs on a
// thread of its own and answers pass or swallow, while the test's thread plays the main queue and
// has to keep running it for the answers to arrive. FakeEventTaps::deliver sends one event and
// returns whether it passed; feedEventStream returns without waiting and reports to a receiver, so
// tests that use it run the queue until a condition holds.
constexpr std::uint64_t kKeys = (1u << tap_event::keyDown) | (1u << tap_event::flagsChanged);

TapEvent keyDown(std::int64_t keyCode, std::uint64_t flags = 0) {
  return TapEvent{tap_event::keyDown, flags, keyCode, false, 1};
}

TEST(EventTap, CallbackRunsOnItsThreadAndHandsOverToTheMainQueue) {
  FakeMainQueue queue;
  FakeEventTaps taps;
  std::string thread;
  int onMain = 0;
  auto port = eventTaps().create(kKeys, "Gareum key tap", [&](EventTapPort&, const TapEvent& event) {
    // Linux limits a thread's name to 15 bytes and a closing zero, so 16 is enough; "Gareum key
    // tap" takes 14.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread = name;
    // The tap's thread waits here until the main queue has run the function, so the answer is
    // worked out on the main queue. Key a fails the test and passes; space with the flag 0x20000
    // is swallowed.
    bool swallow = answerOnMainQueue([&] {
      ++onMain;
      return mainQueue().isCurrent() && event.keyCode == key::space && (event.flags & 0x20000) != 0;
    });
    return swallow ? TapVerdict::swallow : TapVerdict::pass;
  });
  ASSERT_TRUE(port);
  EXPECT_TRUE(FakeEventTaps::deliver(queue, keyDown(key::a)));
  EXPECT_FALSE(FakeEventTaps::deliver(queue, keyDown(key::space, 0x20000)));
  EXPECT_EQ(thread, "Gareum key tap");
  EXPECT_EQ(onMain, 2);
  EXPECT_EQ(taps.threadNames(), std::vector<std::string>{"Gareum key tap"});
  port->invalidate();
  EXPECT_TRUE(FakeEventTaps::deliver(queue, keyDown(key::space, 0x20000)));
}

TEST(EventTap, EventsKeepTheirOrderThroughTheTaps) {
  FakeMainQueue queue;
  std::vector<std::int64_t> seen, delivered;
  auto port = eventTaps().create(kKeys, "order", [&](EventTapPort&, const TapEvent& event) {
    seen.push_back(event.keyCode);
    return event.keyCode == key::b ? TapVerdict::swallow : TapVerdict::pass;
  });
  // All four are fed before the queue is run, so they are under way together. The swallowed b
  // reports false and is left out, so three arrivals are the end.
  for (std::int64_t code : {key::a, key::b, key::c, key::d})
    feedEventStream(keyDown(code), [&, code](bool passed) {
      if (passed)
        delivered.push_back(code);
    });
  ASSERT_TRUE(queue.runUntil([&] { return delivered.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{key::a, key::b, key::c, key::d}));
  EXPECT_EQ(delivered, (std::vector<std::int64_t>{key::a, key::c, key::d}));
}

TEST(EventTap, DisabledTapPassesEverythingAndIsTold) {
  FakeMainQueue queue;
  std::atomic<std::uint32_t> told{0};
  std::atomic<int> decided{0};
  auto port = eventTaps().create(kKeys, "disabled", [&](EventTapPort& self, const TapEvent& event) {
    // This type is not among those in kKeys, yet the callback is told of it, so a callback has to
    // check the type before it treats an event as a key.
    if (event.type == tap_event::disabledByTimeout) {
      // Enabled again before the test is told, so that the next key cannot overtake it.
      self.setEnabled(true);
      told = event.type;
      return TapVerdict::pass;
    }
    ++decided;
    return TapVerdict::swallow;
  });
  port->setEnabled(false);
  EXPECT_TRUE(FakeEventTaps::deliver(queue, keyDown(key::a)));
  EXPECT_EQ(decided, 0);
  disableTap(*port);
  // The tap re-enabled itself when told, so the next key is decided again.
  ASSERT_TRUE(queue.runUntil([&] { return told.load() != 0; }));
  EXPECT_FALSE(FakeEventTaps::deliver(queue, keyDown(key::a)));
  EXPECT_EQ(decided, 1);
}

TEST(EventTap, RefusedCreationMakesNoTap) {
  FakeEventTaps taps;
  taps.allowCreation(false);
  EXPECT_EQ(
      eventTaps().create(kKeys, "none", [](EventTapPort&, const TapEvent&) { return TapVerdict::pass; }),
      nullptr);
  EXPECT_EQ(taps.created(), 0);
}

}  // namespace
}  // namespace gareum::platform::event_tap_test
