// Accessibility: host-defined elements with values, writers and errors, the machine's host element
// behind the system-wide focus, and scripted focused fields.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/accessibility.h"
#include "platform/accessibility_fake.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

// These tests go from a single element to the whole accessibility service. The first drives a
// HostElement directly and tells its error codes apart; the second reaches one through the
// system-wide focus, by way of the process in front; the third lets FakeAccessibility supply the
// focused field. The last two work through the process-wide `accessibility()`, so what a test sets
// there has to be taken back for the tests after it.
TEST(Accessibility, HostElementAnswersValuesWritesAndErrors) {
  HostElement element;
  element.set("AXRole", AXValue("AXTextField"));
  element.set("AXSelectedTextRange", AXValue(Range{3, 0}), true);
  int asked = 0;
  // A defined attribute is computed when it is read, which `asked` counts. Its nullopt comes back
  // as noValue, while AXParent, never set at all, is attributeUnsupported.
  element.define("AXValue", [&]() -> std::optional<AXValue> {
    ++asked;
    return std::nullopt;
  });
  AXValue value;
  ASSERT_EQ(element.copyAttributeValue("AXRole", value), ax_error::success);
  EXPECT_EQ(*value.get<std::string>(), "AXTextField");
  EXPECT_EQ(element.copyAttributeValue("AXValue", value), ax_error::noValue);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(element.copyAttributeValue("AXParent", value), ax_error::attributeUnsupported);
  bool settable = false;
  ASSERT_EQ(element.isAttributeSettable("AXSelectedTextRange", settable), ax_error::success);
  EXPECT_TRUE(settable);
  ASSERT_EQ(element.isAttributeSettable("AXRole", settable), ax_error::success);
  EXPECT_FALSE(settable);
  // AXRole was set without the `true` that AXSelectedTextRange got, so the write is refused.
  EXPECT_EQ(element.setAttributeValue("AXRole", AXValue("x")), ax_error::illegalArgument);
  EXPECT_EQ(element.setAttributeValue("AXSelectedTextRange", AXValue(Range{5, 0})), ax_error::success);
  element.copyAttributeValue("AXSelectedTextRange", value);
  EXPECT_EQ(*value.get<Range>(), (Range{5, 0}));
  element.fail("AXSelectedTextRange", ax_error::cannotComplete);
  EXPECT_EQ(element.isAttributeSettable("AXSelectedTextRange", settable), ax_error::cannotComplete);
  element.setMessagingTimeout(0.05);
  EXPECT_EQ(element.messagingTimeout(), 0.05);
  // Matches the two setAttributeValue calls above, the refused one on AXRole included.
  EXPECT_EQ(element.writes(), 2);
}

// The focus is found by process: the element is registered under this process's pid, and the same
// pid is then put in front.
TEST(Accessibility, MachineFocusIsTheHostsFocusedElementWhileItIsInFront) {
  auto application = std::make_shared<HostElement>();
  auto field = std::make_shared<HostElement>();
  field->set("AXRole", AXValue("AXTextArea"));
  application->set("AXFocusedUIElement", AXValue(AXElementRef(field)));
  EXPECT_TRUE(accessibility().isProcessTrusted());
  AXValue focused;
  // Asked before anything is set up, so that the success below can only come from the two calls in
  // between.
  EXPECT_NE(accessibility().systemWideElement()->copyAttributeValue("AXFocusedUIElement", focused),
            ax_error::success);
  setHostApplicationElement(::getpid(), application);
  setHostFrontmostApplication(RunningApplication{::getpid(), "org.gareum.inputmethod.Gareum", {}, "Gareum"});
  ASSERT_EQ(accessibility().systemWideElement()->copyAttributeValue("AXFocusedUIElement", focused),
            ax_error::success);
  // Compares the pointers: the answer must be the very field, not one with equal attributes.
  EXPECT_EQ(focused.get<AXElementRef>()->get(), field.get());
  // A pid with nothing registered still gets an element to ask; it is the reading that fails.
  EXPECT_EQ(accessibility().applicationElement(::getpid() + 1)->copyAttributeValue("AXRole", focused),
            ax_error::invalidElement);
  // Both settings outlive the test's own objects, so they are cleared by hand.
  setHostFrontmostApplication(std::nullopt);
  setHostApplicationElement(::getpid(), nullptr);
}

// The text has 6 UTF-16 units but 12 bytes in UTF-8, so a range counted in bytes would give a
// different answer.
TEST(Accessibility, FakeFieldsAnswerTheirTextByUTF16Ranges) {
  FakeAccessibility fake;
  auto web = std::make_shared<HostElement>();
  web->set("AXRole", AXValue("AXWebArea"));
  web->set("AXURL", AXValue(AXURL{"https://docs.example.com/sheet?id=1"}));
  // The web area passed last is what the field answers as its AXParent below, which is how the
  // page's URL is reached from the focused field.
  auto field = fake.focusField(42, {{{"AXRole", "AXTextArea"}, {"AXSubrole", ""}}, "가나다abc", {3, 0}, web});
  AXValue value;
  ASSERT_EQ(accessibility().applicationElement(42)->copyAttributeValue("AXFocusedUIElement", value),
            ax_error::success);
  AXElementRef focused = *value.get<AXElementRef>();
  // Location 1, length 3: skips 가 and takes 나, 다 and a, one unit each.
  ASSERT_EQ(focused->copyParameterizedAttributeValue("AXStringForRange", AXValue(Range{1, 3}), value),
            ax_error::success);
  EXPECT_EQ(*value.get<std::string>(), "나다a");
  // Units 5 to 8 run past the end at 6; the answer is noValue, not the one character that is left.
  EXPECT_EQ(focused->copyParameterizedAttributeValue("AXStringForRange", AXValue(Range{5, 3}), value),
            ax_error::noValue);
  ASSERT_EQ(focused->copyAttributeValue("AXParent", value), ax_error::success);
  (*value.get<AXElementRef>())->copyAttributeValue("AXURL", value);
  EXPECT_EQ(value.get<AXURL>()->text, "https://docs.example.com/sheet?id=1");
  fake.setTrusted(false);
  EXPECT_FALSE(accessibility().isProcessTrusted());
  // Announced after trust was withdrawn, and still recorded.
  accessibility().announce("가름 후보", announcement_priority::high);
  ASSERT_EQ(fake.announcements().size(), 1u);
  EXPECT_EQ(fake.announcements()[0].priority, 90);
}

}  // namespace
}  // namespace gareum::platform
