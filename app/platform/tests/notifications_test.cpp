// Notification centres: observers by name on the main queue, removal, posts from other threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/main_queue_fake.h"
#include "platform/notifications.h"

namespace gareum::platform {
namespace {

// Posts to a notification centre while a fake main queue is in place, then drains that queue by
// hand, so the tests can look at what happened between a post and its delivery. A post only leaves
// work on the queue; the observers run inside runUntilIdle. Each addObserver gives a token that
// removeObserver needs later.
TEST(Notifications, ObserversRunOnTheMainQueueForTheirNames) {
  FakeMainQueue queue;
  NotificationCenter center;
  std::vector<std::string> seen;
  auto locked =
      center.addObserver(std::string(notice::screenIsLocked),
                         [&](const std::string& name, const PropertyDictionary&) { seen.push_back(name); });
  // The empty name matches both posts, while the first observer sees just its own, so two posts
  // give three entries.
  auto all = center.addObserver("", [&](const std::string& name, const PropertyDictionary& info) {
    seen.push_back("any " + name + (info.count("pid") ? " with pid" : ""));
  });
  center.post(notice::screenIsLocked);
  center.post(notice::didWake, {{"pid", 7}});
  EXPECT_TRUE(seen.empty());
  queue.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"com.apple.screenIsLocked", "any com.apple.screenIsLocked",
                                            "any NSWorkspaceDidWakeNotification with pid"}));
  center.removeObserver(locked);
  center.removeObserver(all);
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(Notifications, AnObserverRemovedBeforeDeliveryIsNotCalled) {
  FakeMainQueue queue;
  NotificationCenter center;
  int calls = 0;
  auto token = center.addObserver("", [&](const std::string&, const PropertyDictionary&) { ++calls; });
  // Joining the thread puts its post on the queue before the removal below, so both posts are
  // still pending when the observer goes.
  std::thread poster([&] { center.post(notice::selectedKeyboardInputSourceChanged); });
  poster.join();
  center.post(notice::screensDidWake);
  center.removeObserver(token);
  queue.runUntilIdle();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace gareum::platform
