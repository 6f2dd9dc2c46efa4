// Events a tap only follows: its callback still sees each in turn on its own thread, but the stream
// hands them on at once, without waiting for the tap, as long as nothing before them is still on its way.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "platform/event_tap.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform {
namespace {

constexpr std::uint64_t kKeys = (1u << tap_event::keyDown) | (1u << tap_event::flagsChanged);

TapEvent keyDown(std::int64_t keyCode) {
  return TapEvent{tap_event::keyDown, 0, keyCode, false, 1};
}

TEST(EventTapFollow, FollowedKeysGoOnAtOnceAndDecidedOnesWaitInTurn) {
  FakeMainQueue queue;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::int64_t> seen;
  std::vector<bool> followed;
  auto port = eventTaps().create(
      kKeys, "follow",
      [&](EventTapPort&, const TapEvent& event) {
        if (event.keyCode == key::a)
          released.wait();  // the tap is slow with the first key
        std::lock_guard lock(mutex);
        seen.push_back(event.keyCode);
        followed.push_back(event.followed);
        return event.keyCode == key::space ? TapVerdict::swallow : TapVerdict::pass;
      },
      [](const TapEvent& event) { return event.keyCode == key::space; });
  ASSERT_TRUE(port);

  std::vector<std::int64_t> delivered;
  auto feed = [&](std::int64_t code) {
    feedEventStream(keyDown(code), [&, code](bool passed) { delivered.push_back(passed ? code : -code); });
  };
  feed(key::a);
  feed(key::b);
  // Neither waited for the tap, still busy with the first.
  EXPECT_EQ(delivered, (std::vector<std::int64_t>{key::a, key::b}));

  feed(key::space);  // decided: waits until the tap has seen every key before it
  feed(key::c);      // followed, but after one still on its way: in turn
  EXPECT_EQ(delivered.size(), 2u);
  release.set_value();
  ASSERT_TRUE(queue.runUntil([&] { return delivered.size() == 4; }));
  EXPECT_EQ(delivered, (std::vector<std::int64_t>{key::a, key::b, -key::space, key::c}));
  port->invalidate();
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{key::a, key::b, key::space, key::c}));
  EXPECT_EQ(followed, (std::vector<bool>{true, true, false, true}));  // told which answers count
}

}  // namespace
}  // namespace gareum::platform
