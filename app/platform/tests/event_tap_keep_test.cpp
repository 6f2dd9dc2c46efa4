// A receiver fed with the stream's two-part form: an event delivered at once goes to the part for now
// and no receiver is kept; one that waits for a tap gets the receiver it asks for, once, in turn.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "platform/event_tap.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform {
namespace {

constexpr std::uint64_t kKeyDownsOnly = 1u << tap_event::keyDown;

TEST(EventTapKeep, OnlyAnEventThatWaitsKeepsItsReceiver) {
  FakeMainQueue queue;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto port = eventTaps().create(
      kKeyDownsOnly, "keep",
      [&](EventTapPort&, const TapEvent& event) {
        if (event.keyCode == key::space)
          released.wait();
        return event.keyCode == key::space ? TapVerdict::swallow : TapVerdict::pass;
      },
      [](const TapEvent& event) { return event.keyCode == key::space; });
  ASSERT_TRUE(port);

  struct Fed {
    std::int64_t keyCode;
    int kept = 0;  // receivers made
  };
  std::vector<Fed> fed;
  std::vector<std::int64_t> now, later;
  auto feed = [&](std::int64_t code) {
    fed.push_back({code});
    const std::size_t index = fed.size() - 1;
    feedEventStream(
        TapEvent{tap_event::keyDown, 0, code, false, 1},
        [&, code](bool passed) { now.push_back(passed ? code : -code); },
        [&, code, index]() -> std::function<void(bool)> {
          ++fed[index].kept;
          return [&, code](bool passed) { later.push_back(passed ? code : -code); };
        });
  };
  feed(key::a);      // no tap decides it: at once
  feed(key::space);  // the tap decides it: waits, and swallows it
  feed(key::b);      // after one still on its way: waits for it
  EXPECT_EQ(now, (std::vector<std::int64_t>{key::a}));
  EXPECT_TRUE(later.empty());
  release.set_value();
  ASSERT_TRUE(queue.runUntil([&] { return later.size() == 2; }));
  EXPECT_EQ(later, (std::vector<std::int64_t>{-key::space, key::b}));
  EXPECT_EQ(now, (std::vector<std::int64_t>{key::a}));
  EXPECT_EQ(fed[0].kept, 0);
  EXPECT_EQ(fed[1].kept, 1);
  EXPECT_EQ(fed[2].kept, 1);
  port->invalidate();
}

}  // namespace
}  // namespace gareum::platform
