// A field of this process (the terminal host's line editor) is checked on the main queue: no field
// queue is made and no other thread reads it, and the answer still comes on a later task.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "input/focused_field.h"
#include "platform/accessibility_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/workspace_fake.h"

namespace gareum::app {
namespace {

using platform::AXValue;

constexpr std::int32_t kPid = 300;

TEST(FieldCheckHere, AFieldThatAnswersAtOnceIsReadOnTheMainQueue) {
  platform::FakeMainQueue queue({.workers = platform::FakeMainQueue::Workers::threads});
  platform::FakeAccessibility accessibility;
  platform::FakeWorkspace workspace;
  FieldInspector::reset();
  workspace.launch({kPid, "org.gareum.TerminalHost", std::nullopt, "Gareum terminal"});
  accessibility.setAnswersAtOnce(kPid);
  auto field = accessibility.focusField(kPid, {{{"AXSubrole", "AXSecureTextField"}}, "", {0, 0}, nullptr});
  std::optional<std::thread::id> reader;
  field->define("AXRole", [&reader] {
    reader = std::this_thread::get_id();
    return std::optional<AXValue>("AXTextField");
  });
  std::optional<FieldKind> answer;
  FieldInspector::check([&](FieldKind kind) { answer = kind; });
  EXPECT_FALSE(answer);  // not within the call that asked
  queue.runUntilIdle();
  EXPECT_EQ(answer, FieldKind::secure);
  EXPECT_EQ(reader, std::this_thread::get_id());
  EXPECT_TRUE(queue.serialQueueLabels().empty());
  FieldInspector::reset();
}

}  // namespace
}  // namespace gareum::app
