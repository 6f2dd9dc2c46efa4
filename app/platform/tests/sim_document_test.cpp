// The simulated document and the typing driver: the host's editing, marked text, the record of calls and
// every knob.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue_fake.h"
#include "platform/sim_document_fake.h"
#include "platform/typing_driver_fake.h"
#include "platform/utf16.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// A controller that consumes nothing: every key goes to the host.
class PassingController final : public InputController {
 public:
  using InputController::InputController;
};

// The server calls this factory to get a controller for a client. Since the controller overrides
// nothing, whatever the driver types is left to the document's own editing.
ControllerFactory passing() {
  return [](InputMethodServer& server, std::shared_ptr<Sender> client) {
    return std::make_unique<PassingController>(server, std::move(client));
  };
}

// Each test gets a fresh fixture, so text, recorded calls and virtual time start anew. The queue
// is declared first because the document and the driver take its address: members are built in
// order and destroyed in reverse, so it outlives both.
class SimDocumentTest : public ::testing::Test {
 protected:
  FakeMainQueue queue_;
  InputMethodServer server_{"connection", "org.gareum.inputmethod.Gareum", passing()};
  std::shared_ptr<SimDocument> document_ = std::make_shared<SimDocument>("com.example.editor", &queue_);
  TypingDriver driver_{server_, document_, &queue_};
};

TEST_F(SimDocumentTest, HostEditsWithTheKeysPassedOn) {
  struct Case {
    const char* start;
    Range selection;
    std::function<void(TypingDriver&)> keys;
    const char* text;
    Range after;
  };
  // Ranges are a location and a length in UTF-16 units. Vertical moves keep the column: from 5,
  // column 2 of the second line, Up lands on 2, and from 1 Down lands on 4. The emoji takes two
  // units, so one Delete moves the caret from 3 to 1.
  const Case cases[] = {
      {"", {0, 0}, [](TypingDriver& d) { d.type("Hi, \"you\"!"); }, "Hi, \"you\"!", {10, 0}},
      {"ab\ncd", {5, 0}, [](TypingDriver& d) { d.press(key::delete_); }, "ab\nc", {4, 0}},
      {"ab\ncd", {1, 3}, [](TypingDriver& d) { d.press(key::delete_); }, "ad", {1, 0}},
      {"ab\ncd", {0, 0}, [](TypingDriver& d) { d.press(key::delete_); }, "ab\ncd", {0, 0}},
      {"ab\ncd", {1, 0}, [](TypingDriver& d) { d.press(key::forwardDelete); }, "a\ncd", {1, 0}},
      {"ab\ncd", {5, 0}, [](TypingDriver& d) { d.press(key::upArrow); }, "ab\ncd", {2, 0}},
      {"ab\ncd", {1, 0}, [](TypingDriver& d) { d.press(key::downArrow); }, "ab\ncd", {4, 0}},
      {"ab\ncd", {4, 0}, [](TypingDriver& d) { d.press(key::home); }, "ab\ncd", {3, 0}},
      {"ab\ncd", {0, 0}, [](TypingDriver& d) { d.press(key::end); }, "ab\ncd", {2, 0}},
      {"ab", {1, 1}, [](TypingDriver& d) { d.press(key::leftArrow); }, "ab", {1, 0}},
      {"ab", {0, 0}, [](TypingDriver& d) { d.press(key::rightArrow); }, "ab", {1, 0}},
      {"ab", {1, 0}, [](TypingDriver& d) { d.type("\n\t"); }, "a\n\tb", {3, 0}},
      {"",
       {0, 0},
       [](TypingDriver& d) {
         d.toggleCapsLock();
         d.type("a1");
       },
       "A1",
       {2, 0}},
      {"ab", {2, 0}, [](TypingDriver& d) { d.press(key::a, modifier::command); }, "ab", {2, 0}},
      {"ab",
       {2, 0},
       [](TypingDriver& d) {
         d.press(key::escape);
         d.press(key::f2);
       },
       "ab",
       {2, 0}},
      {"x😀", {3, 0}, [](TypingDriver& d) { d.press(key::delete_); }, "x", {1, 0}},
  };
  for (const Case& c : cases) {
    document_->setTextUTF8(c.start, c.selection);
    // The driver lives through all cases and keeps its modifiers, so Caps Lock left on by one case
    // would turn the letters of the next into capitals.
    if (driver_.heldFlags() & modifier::capsLock)
      driver_.toggleCapsLock();
    c.keys(driver_);
    EXPECT_EQ(document_->textUTF8(), c.text) << c.start;
    EXPECT_EQ(document_->selection(), c.after) << c.start;
  }
  // The host edited by itself and the controller asked for nothing, so no client call may be
  // recorded. Setting the text and reading it or the selection from the test must not count as
  // calls either.
  EXPECT_TRUE(document_->calls().empty());
}

TEST_F(SimDocumentTest, MarkedTextIsReplacedAndCommittedAsThePlatformDoes) {
  document_->setTextUTF8("가 ");
  document_->setMarkedText({u"ㅇ", underline::single}, {1, 0}, Range::none());
  // A second marked text takes the place of the first instead of following it, so ㅇ becomes 아 at
  // the same location 2.
  document_->setMarkedText({u"아", underline::single | underline::patternDot}, {1, 0}, Range::none());
  EXPECT_EQ(document_->markedText(), u"아");
  // The single underline is 1 and the dot pattern adds 0x100, which the record below shows as 257.
  EXPECT_EQ(document_->markedUnderline(), 0x101);
  EXPECT_EQ(document_->markedRange(), (Range{2, 1}));
  // The selection was given relative to the marked text, {1,0}, but is reported relative to the
  // document: 2 + 1 = 3.
  EXPECT_EQ(document_->selectedRange(), (Range{3, 0}));
  // With no replacement range, the inserted text replaces the marked text and ends the marking.
  document_->insertText(u"안 ", Range::none());
  EXPECT_EQ(document_->textUTF8(), "가 안 ");
  EXPECT_FALSE(document_->marked());
  // An explicit range replaces just that part, here the first syllable, and the caret goes behind
  // the new text rather than back to the end.
  document_->insertText(u"나", {0, 1});
  EXPECT_EQ(document_->textUTF8(), "나 안 ");
  EXPECT_EQ(document_->selection(), (Range{1, 0}));
  document_->setMarkedText({u"ㅎ", underline::single}, {1, 0}, Range::none());
  // Empty marked text takes the composition away and leaves the document as it was before ㅎ.
  document_->setMarkedText({u"", std::nullopt}, {0, 0}, Range::none());
  EXPECT_EQ(document_->textUTF8(), "나 안 ");
  EXPECT_EQ(document_->attributedSubstring({2, 2})->string, u"안 ");
  // Calls made through the client interface are listed in order, reads with their answers. The
  // test's own looks at textUTF8, selection or markedText do not appear.
  EXPECT_EQ(document_->describedCalls(),
            (Lines{"setMarkedText(\"ㅇ\" underline 1, {1,0}, none)",
                   "setMarkedText(\"아\" underline 257, {1,0}, none)", "markedRange() -> {2,1}",
                   "selectedRange() -> {3,0}", "insertText(\"안 \", none)", "insertText(\"나\", {0,1})",
                   "setMarkedText(\"ㅎ\" underline 1, {1,0}, none)", "setMarkedText(\"\", {0,0}, none)",
                   "attributedSubstring({2,2}) -> \"안 \""}));
  // Of the nine calls above, three only read: markedRange, selectedRange and attributedSubstring.
  EXPECT_EQ(document_->describedWrites().size(), 6u);
}

TEST_F(SimDocumentTest, KnobsChangeWhatTheHostReports) {
  struct Case {
    const char* name;
    std::function<void(SimDocument&)> knob;
    std::optional<std::string> bundle;
    Range selected, marked;
    bool substring;
    std::int64_t length;
    bool zeroRect;
  };
  // Each case ends with "ab" and a marked "c". A plain host thus reports length 3, the caret at 3
  // and the marked range {2,1}; the other rows differ only in what their knob hides.
  const Case cases[] = {
      {"plain", [](SimDocument&) {}, "com.example.editor", {3, 0}, {2, 1}, true, 3, false},
      {"no bundle id",
       [](SimDocument& d) { d.setBundleIdentifier(std::nullopt); },
       std::nullopt,
       {3, 0},
       {2, 1},
       true,
       3,
       false},
      {"marked range unreported",
       [](SimDocument& d) { d.reportMarkedRange(false); },
       "com.example.editor",
       {3, 0},
       {notFound, 0},
       true,
       3,
       false},
      {"terminal",
       [](SimDocument& d) { d.terminal(true); },
       "com.example.editor",
       {notFound, 0},
       {notFound, 0},
       false,
       0,
       false},
      {"unreadable",
       [](SimDocument& d) { d.unreadable(true); },
       "com.example.editor",
       {notFound, 0},
       {2, 1},
       false,
       0,
       true},
  };
  for (const Case& c : cases) {
    SimDocument document;
    // The knob is turned before any text arrives, on a document made for this case, so no setting
    // carries over to the next.
    c.knob(document);
    document.setTextUTF8("ab");
    document.setMarkedText({u"c", underline::single}, {1, 0}, Range::none());
    EXPECT_EQ(document.bundleIdentifier(), c.bundle) << c.name;
    EXPECT_EQ(document.selectedRange(), c.selected) << c.name;
    EXPECT_EQ(document.markedRange(), c.marked) << c.name;
    EXPECT_EQ(document.attributedSubstring({0, 2}).has_value(), c.substring) << c.name;
    EXPECT_EQ(document.length(), c.length) << c.name;
    ScreenRect rect;
    document.attributes(0, &rect);
    EXPECT_EQ(rect.isZero(), c.zeroRect) << c.name;
    // The knobs change the answers given to the input method, not the document: the marked text is
    // there even where its range is reported as not found.
    EXPECT_EQ(document.markedText(), u"c") << c.name;
  }
}

TEST_F(SimDocumentTest, CaretRectangleFollowsTheMarkedTextOnItsLine) {
  document_->setOrigin({100, 800});
  document_->setTextUTF8("ab\ncd");
  ScreenRect rect;
  document_->attributes(0, &rect);
  EXPECT_EQ(rect, (ScreenRect{116, 768, 8, 16}));
  document_->setMarkedText({u"xy", underline::single}, {2, 0}, Range::none());
  document_->attributes(1, &rect);
  // The index counts from the start of the marked text: index 1 in "xy" is column 3 of the line,
  // 100 + 3 * 8 = 124.
  EXPECT_EQ(rect, (ScreenRect{124, 768, 8, 16}));
  Range actual;
  // The range runs over the line break, but the rectangle covers its first line only: two
  // characters, 16 wide. The actual range {0,2} tells the caller where it stopped, before the
  // break.
  EXPECT_EQ(document_->firstRect({0, 5}, &actual), (ScreenRect{100, 784, 16, 16}));
  EXPECT_EQ(actual, (Range{0, 2}));
}

TEST_F(SimDocumentTest, AppendOnlyHostIgnoresTheReplacementRange) {
  document_->appendOnly(true);
  document_->setTextUTF8("가");
  // An ordinary host would replace the first syllable here; this one adds the text at the end, so
  // both syllables remain.
  document_->insertText(u"간", {0, 1});
  EXPECT_EQ(document_->textUTF8(), "가간");
  document_->setMarkedText({u"ㄱ", underline::single}, {1, 0}, {0, 1});
  EXPECT_EQ(document_->textUTF8(), "가간ㄱ");
}

TEST_F(SimDocumentTest, TerminalDeletesOneCharacterForEachDeleteCharacter) {
  document_->terminal(true);
  document_->setTextUTF8("$ ls");
  // The two delete characters remove "ls" before "cd" is typed. The literal is split because c and
  // d are hex digits and would be drawn into the second escape.
  document_->insertText(
      u"\x7f\x7f"
      u"cd",
      Range::none());
  EXPECT_EQ(document_->textUTF8(), "$ cd");
}

TEST_F(SimDocumentTest, LateReaderShowsChangesAfterCallsOrVirtualSeconds) {
  document_->setTextUTF8("a");
  // A change shows at the third call after it or once 0.05 virtual seconds have passed, whichever
  // comes first; the two insertions below test one condition each.
  document_->readLate(3, 0.05);
  document_->insertText(u"b", Range::none());            // call 1
  EXPECT_EQ(document_->selectedRange(), (Range{1, 0}));  // call 2
  EXPECT_EQ(document_->length(), 1);                     // call 3
  EXPECT_EQ(document_->selectedRange(), (Range{2, 0}));  // call 4: the third after the change
  document_->insertText(u"c", Range::none());
  EXPECT_EQ(document_->attributedSubstring({0, 3})->string, u"ab");
  // Only one call has followed the second insertion, so it is the time, not the count, that makes
  // "c" visible.
  queue_.advance(0.05);
  EXPECT_EQ(document_->attributedSubstring({0, 3})->string, u"abc");
  EXPECT_EQ(document_->textUTF8(), "abc");
}

TEST_F(SimDocumentTest, CostPerCallMovesVirtualTimeWithoutRunningTimers) {
  document_->costPerCall(0.01);
  bool fired = false;
  queue_.after(0.015, [&] { fired = true; });
  double start = queue_.uptime();
  document_->selectedRange();
  document_->insertText(u"x", Range::none());
  // Two calls at 0.01 each take the clock past the timer due at 0.015. It must still wait until
  // the queue is run, so a slow client call never runs other work in its middle.
  EXPECT_NEAR(queue_.uptime() - start, 0.02, 1e-9);
  EXPECT_FALSE(fired);
  queue_.runUntilIdle();
  EXPECT_TRUE(fired);
}

TEST_F(SimDocumentTest, ReentryRunsInsideTheNextMatchingCallOnce) {
  std::vector<std::string> order;
  // The name keeps selectedRange from using up the hook. It runs within the first insertText,
  // after the edit, and so sees "a"; the insertion of "b" finds it gone.
  document_->reenter([&] { order.push_back("inside " + document_->textUTF8()); }, "insertText");
  document_->selectedRange();
  document_->insertText(u"a", Range::none());
  document_->insertText(u"b", Range::none());
  // Reentry::before runs the hook ahead of the edit, so it sees "ab" without the "c" being
  // inserted.
  document_->reenter([&] { order.push_back("before " + document_->textUTF8()); }, "",
                     SimDocument::Reentry::before);
  document_->insertText(u"c", Range::none());
  EXPECT_THAT(order, ElementsAre("inside a", "before ab"));
}

TEST_F(SimDocumentTest, RefusedInputModeIsRecordedButNotSelected) {
  document_->selectInputMode("org.gareum.inputmethod.Gareum.Korean");
  EXPECT_EQ(document_->inputMode(), "org.gareum.inputmethod.Gareum.Korean");
  // A refusal is silent: the call is still recorded as a write, but the mode stays Korean, so a
  // caller can learn the outcome only by looking at the mode.
  document_->refuseInputModes(true);
  document_->selectInputMode("org.gareum.inputmethod.Gareum.English");
  EXPECT_EQ(document_->inputMode(), "org.gareum.inputmethod.Gareum.Korean");
  EXPECT_EQ(document_->describedWrites().back(),
            "selectInputMode(\"org.gareum.inputmethod.Gareum.English\")");
}

TEST_F(SimDocumentTest, DriverWrapsShiftedCharactersInFlagsChanges) {
  driver_.type("aB");
  std::vector<std::pair<int, std::uint64_t>> events;
  for (const auto& delivered : driver_.delivered())
    events.emplace_back(static_cast<int>(delivered.event.type), delivered.event.modifierFlags);
  std::uint64_t shift = modifier::shift | modifier::leftShiftDevice;
  // Type 10 is a key going down and 12 a change of flags. The capital B is framed by Shift pressed
  // and released, and the key event between them carries both the general and the left-hand Shift
  // bit.
  EXPECT_EQ(events, (std::vector<std::pair<int, std::uint64_t>>{{10, 0}, {12, shift}, {10, shift}, {12, 0}}));
  // False means that the controller did not consume the text, so the host inserts it. The event is
  // marked as posted by software, which sets it apart from typed keys.
  EXPECT_FALSE(driver_.inject("→ 한"));
  EXPECT_TRUE(driver_.delivered().back().event.postedBySoftware());
  EXPECT_EQ(document_->textUTF8(), "aB→ 한");
  driver_.modifierDown(key::shift);
  driver_.modifierDown(key::rightShift);
  driver_.modifierUp(key::shift);
  // Releasing the left Shift clears its own device bit, but the general Shift bit stays as long as
  // the right one is held.
  EXPECT_EQ(driver_.heldFlags(), modifier::shift | modifier::rightShiftDevice);
}

}  // namespace
}  // namespace gareum::platform
