// Checks of the focused field: attributes and their walks, rate-limited checks on virtual time, manual
// accessibility, the typing-assist preflight and the checked selection writer.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "input/focused_field.h"
#include "input/mode_id.h"
#include "platform/accessibility_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/utf16.h"
#include "platform/workspace_fake.h"
#include "settings/app_profile.h"

namespace gareum::app::focused_field_test {
namespace {

using platform::AXElementRef;
using platform::AXValue;
using platform::HostElement;
using platform::Range;

// FieldInspector runs here against a fake accessibility tree, a fake workspace and a main queue
// whose time the tests move by hand. A test focuses an element in one of two applications, asks
// through static calls, then runs or advances the queue so that delayed probes, replies and
// reports arrive. The inspector keeps state between calls, so it is reset around every test.
// Diagnostic events gather in one list, which the typing-assist and selection tests compare in
// order. The selection tests add a second copy of the document, as the client would read it, to
// set against the field's own text.
constexpr std::int32_t kPid = 300;
constexpr std::int32_t kOtherPid = 301;
const std::string kApp = "com.apple.TextEdit";

// Builds one element of a parent chain. Links point upwards only, so a test makes the outermost
// element first and passes it down; without a parent, AXParent stays absent and a walk ends there.
std::shared_ptr<HostElement> element(std::map<std::string, AXValue> attributes,
                                     AXElementRef parent = nullptr) {
  auto made = std::make_shared<HostElement>();
  for (auto& [name, value] : attributes)
    made->set(name, value);
  if (parent)
    made->set("AXParent", AXValue(parent));
  return made;
}

// Holds the fakes and two running applications, with kPid in front. Members are built before the
// constructor body, so the inspector finds the fakes in place when it is first called.
class FieldInspectorTest : public ::testing::Test {
 protected:
  // A probe time or a pending request left by an earlier test would delay or swallow the first
  // check of this one, hence the reset before anything else.
  FieldInspectorTest() {
    FieldInspector::reset();
    FieldInspector::setSelectionDiagnostic(
        [this](const std::string& event, const std::string& app) { events_.emplace_back(event, app); });
    workspace_.launch({kPid, kApp, std::nullopt, "TextEdit"});
    // The final false keeps this application in the background until a test activates it.
    workspace_.launch({kOtherPid, "com.apple.Notes", std::nullopt, "Notes"}, false);
  }
  // The destructor body runs before the members go, so the reset happens while the fakes and the
  // event list still exist.
  ~FieldInspectorTest() override { FieldInspector::reset(); }

  // Moves the focus to a new element without a parent and returns it, so that a test can change
  // its attributes afterwards. A second call makes a different element, even with equal contents.
  std::shared_ptr<HostElement> focus(std::map<std::string, std::string> strings,
                                     std::string text = {},
                                     Range selection = {0, 0},
                                     std::int32_t pid = kPid) {
    return accessibility_.focusField(pid, {std::move(strings), std::move(text), selection, nullptr});
  }

  platform::FakeMainQueue queue_;
  platform::FakeAccessibility accessibility_;
  platform::FakeWorkspace workspace_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// Two nested web areas separate the two walks. The container walk stops at the nearer area, which
// leaves "beyond-area" out, and skips the empty identifier; the address walk goes on to the outer
// area and lists the nearest first.
TEST_F(FieldInspectorTest, CollectsStringsAndTheWebAncestors) {
  auto window = element({{"AXRole", "AXWindow"}});
  auto outerArea =
      element({{"AXRole", "AXWebArea"}, {"AXURL", platform::AXURL{"https://Outer.example/Top?q=1"}}}, window);
  auto group = element({{"AXRole", "AXGroup"}, {"AXDOMIdentifier", "beyond-area"}}, outerArea);
  // This address is a plain string while the outer one is an AXURL value; both are read. Scheme,
  // user, port, query and fragment are dropped and the rest is lowercased, leaving
  // "docs.google.com/spreadsheets/d/1".
  auto area = element(
      {{"AXRole", "AXWebArea"}, {"AXURL", "https://user@Docs.Google.com:443/Spreadsheets/d/1#gid"}}, group);
  auto box = element({{"AXRole", "AXGroup"}, {"AXDOMIdentifier", "OmniboxView"}}, area);
  auto plain = element({{"AXRole", "AXGroup"}, {"AXDOMIdentifier", ""}}, box);
  auto field = accessibility_.focusField(kPid, {{{"AXRole", "AXTextField"},
                                                 {"AXSubrole", "AXSearchField"},
                                                 {"AXDescription", "주소"},
                                                 {"AXPlaceholderValue", "검색"}},
                                                "",
                                                {0, 0},
                                                plain});
  field->set("AXIdentifier", AXValue(42));  // not a string: left out
  field->set("AXDOMClassList", AXValue(std::vector<AXValue>{"a", "b"}));

  FieldInspector::Attributes attributes = FieldInspector::focusedAttributes();
  // The whole map is compared, so an unreadable attribute must be missing, not present with an
  // empty string.
  EXPECT_EQ(attributes,
            (FieldInspector::Attributes{{"AXRole", "AXTextField"},
                                        {"AXSubrole", "AXSearchField"},
                                        {"AXDescription", "주소"},
                                        {"AXPlaceholderValue", "검색"},
                                        {"container", "OmniboxView"},
                                        {"urls", "docs.google.com/spreadsheets/d/1 outer.example/top"},
                                        {"classes", "a b"}}));
  // The search subrole and the OmniboxView container would both give search, but the spreadsheet
  // address is tested earlier and wins.
  EXPECT_EQ(FieldInspector::kind(attributes), FieldKind::grid);
  EXPECT_EQ(FieldInspector::focusedKind(), FieldKind::grid);
  EXPECT_EQ(field->messagingTimeout(), 0.1);
  // The limit is set on ancestors as well as on the field, since each element is asked separately
  // and any of them could stall the walk.
  EXPECT_EQ(box->messagingTimeout(), 0.1);

  // One item that is not a string drops the whole class list, not just that item.
  field->set("AXDOMClassList", AXValue(std::vector<AXValue>{"a", 3}));
  EXPECT_FALSE(FieldInspector::focusedAttributes().contains("classes"));
}

TEST_F(FieldInspectorTest, WalksAreBounded) {
  AXElementRef parent;
  // Counting down makes p1 the field's direct parent and p8 the farthest. Six ancestors are
  // reported, nearest first, so p7 and p8 fall outside.
  for (int level = 8; level >= 1; --level)
    parent = element({{"AXRole", "AXGroup"}, {"AXDOMIdentifier", "p" + std::to_string(level)}}, parent);
  accessibility_.focusField(kPid, {{{"AXRole", "AXTextArea"}}, "", {0, 0}, parent});
  EXPECT_EQ(FieldInspector::focusedAttributes().at("container"), "p1 p2 p3 p4 p5 p6");

  // Web areas 64 elements up are no longer looked at.
  AXElementRef top = element({{"AXRole", "AXWebArea"}, {"AXURL", "https://far.example/"}});
  // With 62 groups between them, the web area is 63 steps above the field and is still found. The
  // extra group added below makes it 64, one too many.
  for (int count = 0; count < 62; ++count)
    top = element({{"AXRole", "AXGroup"}}, top);
  accessibility_.focusField(kPid, {{{"AXRole", "AXTextArea"}}, "", {0, 0}, top});
  EXPECT_EQ(FieldInspector::focusedAttributes().at("urls"), "far.example/");
  top = element({{"AXRole", "AXGroup"}}, top);
  accessibility_.focusField(kPid, {{{"AXRole", "AXTextArea"}}, "", {0, 0}, top});
  // The key stays with an empty value when no address is found; at() would throw if it were
  // missing.
  EXPECT_EQ(FieldInspector::focusedAttributes().at("urls"), "");
}

TEST_F(FieldInspectorTest, NothingFocusedOrNothingReadable) {
  EXPECT_TRUE(FieldInspector::focusedAttributes().empty());
  EXPECT_EQ(FieldInspector::focusedKind(), FieldKind::unknown);
  // An element that has no attributes differs from no element at all: the two walks still leave
  // their empty entries, while the strings it could not give are absent.
  auto silent = std::make_shared<HostElement>();
  accessibility_.application(kPid)->set("AXFocusedUIElement", AXValue(AXElementRef(silent)));
  EXPECT_EQ(FieldInspector::focusedAttributes(),
            (FieldInspector::Attributes{{"container", ""}, {"urls", ""}}));
  EXPECT_EQ(FieldInspector::focusedKind(), FieldKind::unknown);
}

// Requests do not queue up. A newer one takes the place of the one before it, whose callback is
// then never called, and probes keep a minimum distance in time.
TEST_F(FieldInspectorTest, ChecksAnswerTheNewestRequestOnceAndAtMostEveryFifthOfASecond) {
  focus({{"AXRole", "AXTextField"}, {"AXSubrole", "AXSecureTextField"}});
  std::vector<std::pair<int, FieldKind>> replies;
  auto reply = [&](int number) {
    return [&replies, number](FieldKind kind) { replies.emplace_back(number, kind); };
  };

  FieldInspector::check(reply(1));
  FieldInspector::check(reply(2));  // while the first probe is pending
  queue_.runUntilIdle();
  EXPECT_TRUE(replies.empty());  // the first probe's result went to nobody; the next waits 0.25 s
  queue_.advance(0.24);
  EXPECT_TRUE(replies.empty());
  queue_.advance(0.01);
  // Reply 2 comes at 0.25 s and not at 0.24 s, and reply 1 does not appear even though its probe
  // ran.
  EXPECT_EQ(replies, (std::vector<std::pair<int, FieldKind>>{{2, FieldKind::secure}}));

  // A request soon after the last probe started waits too; requests meanwhile replace it.
  queue_.advance(0.1);
  // Request 3 has to wait because a probe started 0.1 s before. Request 4 replaces it during that
  // wait, so the count goes from one to two and the last number is 4.
  FieldInspector::check(reply(3));
  queue_.runUntilIdle();
  FieldInspector::check(reply(4));
  queue_.advance(0.25);
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies.back(), (std::pair<int, FieldKind>{4, FieldKind::secure}));
  // Several probes leave a single label, so one serial queue is made and used again.
  EXPECT_EQ(queue_.serialQueueLabels(), std::vector<std::string>{std::string(ModeID::base) + ".field"});
}

TEST_F(FieldInspectorTest, LooksAgainWhenTheFocusIsNotYetOnAText) {
  auto field = focus({});
  double start = queue_.uptime();
  // The role is computed at each read from virtual time: a button at first, a text area from 0.15
  // s on. A single look would therefore answer unknown.
  field->define("AXRole", [this, start]() -> std::optional<AXValue> {
    return AXValue(queue_.uptime() >= start + 0.15 ? "AXTextArea" : "AXButton");
  });
  std::optional<FieldKind> answer;
  FieldInspector::check([&](FieldKind kind) { answer = kind; });
  queue_.runUntilIdle();
  EXPECT_EQ(answer, FieldKind::standard);
}

// Made without the fixture because the queue needs real worker threads, so the launch and both
// resets are done by hand.
TEST(FieldInspector, ProbesOffTheMainQueueAndRepliesOnIt) {
  platform::FakeMainQueue queue({.workers = platform::FakeMainQueue::Workers::threads});
  platform::FakeAccessibility accessibility;
  platform::FakeWorkspace workspace;
  FieldInspector::reset();
  workspace.launch({kPid, kApp, std::nullopt, "TextEdit"});
  // The role never becomes a text here. After the second look the answer is given anyway, and the
  // subrole alone makes it secure.
  auto field = accessibility.focusField(kPid, {{{"AXSubrole", "AXSecureTextField"}}, "", {0, 0}, nullptr});
  std::thread::id reader;
  field->define("AXRole", [&reader] {
    reader = std::this_thread::get_id();
    return std::optional<AXValue>("AXButton");  // not yet a text: looked at again 0.15 s later
  });
  std::optional<FieldKind> answer;
  std::thread::id replied;
  FieldInspector::check([&](FieldKind kind) {
    answer = kind;
    replied = std::this_thread::get_id();
  });
  queue.runUntilIdle();
  // Nothing is answered after the first look, because the role it found calls for another.
  EXPECT_FALSE(answer);
  queue.advance(0.15);
  EXPECT_EQ(answer, FieldKind::secure);
  EXPECT_NE(reader, std::this_thread::get_id());
  // Callers may touch main-queue state in the callback, since it runs on the thread that drives
  // the queue.
  EXPECT_EQ(replied, std::this_thread::get_id());
  // The fakes are locals, so the inspector lets go of its state before they are destroyed.
  FieldInspector::reset();
}

TEST_F(FieldInspectorTest, NoReplyWithoutPermissionOrAfterTheApplicationChanged) {
  focus({{"AXRole", "AXTextField"}});
  int replies = 0;
  accessibility_.setTrusted(false);
  FieldInspector::check([&](FieldKind) { ++replies; });
  // A full second is far longer than the spacing between probes, so a zero count means the request
  // was dropped and is not just waiting.
  queue_.advance(1);
  EXPECT_EQ(replies, 0);

  accessibility_.setTrusted(true);
  FieldInspector::check([&](FieldKind) { ++replies; });
  // The application changes after the request but before the queue runs, so the result would
  // describe a field the user has left.
  workspace_.activate(kOtherPid);
  queue_.advance(1);
  EXPECT_EQ(replies, 0);
  // Asked again with the new application in front, the check answers, so dropped requests leave
  // nothing behind that blocks later ones.
  FieldInspector::check([&](FieldKind) { ++replies; });
  queue_.advance(1);
  EXPECT_EQ(replies, 1);
}

TEST_F(FieldInspectorTest, ManualAccessibilityOncePerWebTerminalHost) {
  // Taking the first listed host keeps the test independent of which applications the profile
  // names; the list must not be empty.
  const std::string host = AppProfile::xtermHosts().front();
  auto application = accessibility_.application(kOtherPid);
  // The last argument makes the attribute settable. It starts as false so that the value read at
  // the end can only come from the write.
  application->set("AXManualAccessibility", AXValue(false), true);
  FieldInspector::prepare(platform::RunningApplication{kPid, kApp});
  FieldInspector::prepare(std::nullopt);
  // Neither an application outside the host list nor an absent one causes a write.
  EXPECT_EQ(accessibility_.application(kPid)->writes(), 0);
  FieldInspector::prepare(platform::RunningApplication{kOtherPid, host});
  FieldInspector::prepare(platform::RunningApplication{kOtherPid, host});
  // The second call for the same process writes nothing more.
  EXPECT_EQ(application->writes(), 1);
  AXValue manual;
  ASSERT_EQ(application->copyAttributeValue("AXManualAccessibility", manual), platform::ax_error::success);
  EXPECT_EQ(*manual.get<bool>(), true);
}

// A selection whose settable question fails.
class UnaskableElement : public HostElement {
 public:
  // An error is not the same as the answer "not settable". The inspector reports the two under
  // different events, and this one carries the error number, -25204.
  std::int32_t isAttributeSettable(std::string_view, bool&) override {
    return platform::ax_error::cannotComplete;
  }
};

// Missing focus, a button and a secure field are refused silently. Only a text field whose
// selection cannot be written, or cannot be asked about, produces an event.
TEST_F(FieldInspectorTest, TypingAssistPreflight) {
  EXPECT_FALSE(FieldInspector::prepareTypingAssist(kPid));
  focus({{"AXRole", "AXButton"}});
  EXPECT_FALSE(FieldInspector::prepareTypingAssist(kPid));
  focus({{"AXRole", "AXTextField"}, {"AXSubrole", "AXSecureTextField"}});
  EXPECT_FALSE(FieldInspector::prepareTypingAssist(kPid));
  auto field = focus({{"AXRole", "AXTextArea"}});
  EXPECT_TRUE(FieldInspector::prepareTypingAssist(kPid));
  // The preflight uses half the 0.1 s limit of the field checks.
  EXPECT_EQ(field->messagingTimeout(), 0.05);
  EXPECT_TRUE(events_.empty());

  // Setting the range again without the settable flag makes the selection read-only, while role
  // and text stay acceptable.
  field->set("AXSelectedTextRange", AXValue(Range{0, 0}));
  EXPECT_FALSE(FieldInspector::prepareTypingAssist(kPid));
  auto unaskable = std::make_shared<UnaskableElement>();
  unaskable->set("AXRole", "AXTextField");
  accessibility_.application(kPid)->set("AXFocusedUIElement", AXValue(AXElementRef(unaskable)));
  EXPECT_FALSE(FieldInspector::prepareTypingAssist(kPid));
  // Both refusals are already known to the caller here, but their events wait for the queue and
  // then arrive in the order they arose.
  EXPECT_TRUE(events_.empty());  // reported on the main queue
  queue_.runUntilIdle();
  EXPECT_EQ(events_, (std::vector<std::pair<std::string, std::string>>{
                         {"selectionPreflightNotWritable", kApp}, {"selectionPreflightError--25204", kApp}}));
}

// Keeps the client's document apart from the text of the focused field, so a test can make the two
// disagree. Each range asked of the client is recorded.
class SelectionWriterTest : public FieldInspectorTest {
 protected:
  // The document as the client reads it: 100 letters.
  std::u16string document_ = platform::toUTF16(std::string(100, 'a'));
  std::vector<Range> asked_;
  // The returned reader points back to this fixture and must not outlive it. Ranges have to start
  // within the 100 letters, since substr throws beyond the end.
  FieldInspector::TextReader reader() {
    return [this](Range range) -> std::optional<std::u16string> {
      asked_.push_back(range);
      return document_.substr(static_cast<std::size_t>(range.location),
                              static_cast<std::size_t>(range.length));
    };
  }
  // Gives the event's name only if exactly one event came, and for the right application;
  // otherwise "?" fails the comparison. Unlike the preflight, the writer reports within the call,
  // so the queue is not run.
  std::string refusal(const std::string& app, Range selection) {
    events_.clear();
    auto writer = FieldInspector::selectionWriter(app, selection, reader());
    EXPECT_FALSE(writer.has_value());
    return events_.size() == 1 && events_[0].second == app ? events_[0].first : "?";
  }
};

// Each refusal is set up with the earlier checks passing, so the event names show the order:
// field, caret, settable selection, then the text before the caret.
TEST_F(SelectionWriterTest, RefusesWhenAnythingDiffers) {
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionFieldUnavailable");  // nothing focused
  auto field = focus({{"AXRole", "AXTextArea"}}, std::string(100, 'a'), {10, 0});
  // The right field is focused, but the application named is not the one in front.
  EXPECT_EQ(refusal("com.apple.Notes", {10, 0}), "selectionFieldUnavailable");
  accessibility_.setTrusted(false);
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionFieldUnavailable");
  accessibility_.setTrusted(true);
  // The field's selection is {10, 0}. Location and length must both agree, so {11, 0} and {10, 1}
  // are each refused.
  EXPECT_EQ(refusal(kApp, {11, 0}), "selectionCaretMismatch");
  EXPECT_EQ(refusal(kApp, {10, 1}), "selectionCaretMismatch");

  // Index 5 lies within the ten letters before the caret, and only the client's copy changes.
  document_[5] = u'b';
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionPrefixMismatch");
  field->remove("AXStringForRange");
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionPrefixUnavailable");

  // The text still differs and still cannot be read, yet the event is about writing, so
  // settability is checked before the prefix.
  field->set("AXSelectedTextRange", AXValue(Range{10, 0}));  // no longer settable
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionNotWritable");
  auto unaskable = std::make_shared<UnaskableElement>();
  unaskable->set("AXRole", "AXTextField");
  unaskable->set("AXSelectedTextRange", AXValue(Range{10, 0}));
  accessibility_.application(kPid)->set("AXFocusedUIElement", AXValue(AXElementRef(unaskable)));
  EXPECT_EQ(refusal(kApp, {10, 0}), "selectionSettableError--25204");

  // The caret would match at {0, 0}; the secure subrole alone makes the field count as
  // unavailable.
  focus({{"AXRole", "AXTextField"}, {"AXSubrole", "AXSecureTextField"}}, "", {0, 0});
  EXPECT_EQ(refusal(kApp, {0, 0}), "selectionFieldUnavailable");
}

TEST_F(SelectionWriterTest, ComparesAtMostThirtyTwoUnitsBeforeTheCaret) {
  focus({{"AXRole", "AXTextArea"}}, std::string(100, 'a'), {10, 0});
  ASSERT_TRUE(FieldInspector::selectionWriter(kApp, {10, 0}, reader()));
  focus({{"AXRole", "AXTextArea"}}, std::string(100, 'a'), {100, 0});
  ASSERT_TRUE(FieldInspector::selectionWriter(kApp, {100, 0}, reader()));
  focus({{"AXRole", "AXTextArea"}}, "", {0, 0});
  ASSERT_TRUE(FieldInspector::selectionWriter(kApp, {0, 0}, reader()));
  // For a caret at 10 all ten units are read; at 100 the range starts at 100 - 32 = 68. With the
  // caret at 0 there is nothing to compare and the client is not asked, hence two ranges for three
  // writers.
  EXPECT_EQ(asked_, (std::vector<Range>{{0, 10}, {68, 32}}));
  EXPECT_TRUE(events_.empty());
}

// One writer is used throughout. It returns true only if the same field still has the focus, the
// write succeeds and the range reads back as written.
TEST_F(SelectionWriterTest, WritesOnlyTheSameFieldAndVerifies) {
  auto field = focus({{"AXRole", "AXTextArea"}}, std::string(100, 'a'), {40, 0});
  auto writer = FieldInspector::selectionWriter(kApp, {40, 0}, reader());
  ASSERT_TRUE(writer);
  EXPECT_TRUE((*writer)({39, 2}));
  AXValue written;
  field->copyAttributeValue("AXSelectedTextRange", written);
  EXPECT_EQ(*written.get<Range>(), (Range{39, 2}));

  // From here the field accepts any range and keeps reporting {39, 2}, so only reading back {41,
  // 0} reveals that nothing moved.
  field->define(
      "AXSelectedTextRange",
      [] {
        return std::optional<AXValue>(Range{39, 2});
      },
      [](const AXValue&) { return platform::ax_error::success; });
  EXPECT_FALSE((*writer)({41, 0}));
  field->fail("AXSelectedTextRange", platform::ax_error::cannotComplete);
  EXPECT_FALSE((*writer)({41, 0}));
  // The field would still fail the write, but the event names the focus, so focus is checked
  // first.
  workspace_.activate(kOtherPid);
  EXPECT_FALSE((*writer)({41, 0}));
  workspace_.activate(kPid);
  // Text, role and caret are equal to the first field's; the writer is bound to the element itself
  // and refuses.
  focus({{"AXRole", "AXTextArea"}}, std::string(100, 'a'), {40, 0});  // another field of the same app
  EXPECT_FALSE((*writer)({41, 0}));
  EXPECT_EQ(events_, (std::vector<std::pair<std::string, std::string>>{{"selectionWriteUnverified", kApp},
                                                                       {"selectionWriteFailed", kApp},
                                                                       {"selectionFocusMoved", kApp},
                                                                       {"selectionFocusMoved", kApp}}));
}

}  // namespace
}  // namespace gareum::app::focused_field_test
