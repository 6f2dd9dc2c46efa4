// The platform client wrapper and the restricted view, as the host sees their calls; the controller's
// routing of events and calls, its injected-key test and its latency figures.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"

namespace gareum::app {
namespace {

using platform::Range;
using platform::SimDocument;
namespace key = platform::key;

// Runs the client wrapper, its restricted view and the controller against a simulated host
// document that records the calls it receives. The tests change the document's state, call through
// a wrapper made from the driver's sender, and compare both the returned values and the recorded
// call texts. The bundle cache in IMKClient is static, so wrappers share it until an activation or
// an explicit reset clears it. The later tests go through the typing driver and the server
// instead, and read the result from the document, the engine's mode and the diagnostics counters.
class TextClientTest : public testing::InputFixture {
 protected:
  // Built while the test object is constructed, so the base fixture must have set up `typing` by
  // then.
  std::shared_ptr<IMKClient> client = IMKClient::make(typing->client());
};

TEST_F(TextClientTest, WritesReachTheHostAsThePlatformSendsThem) {
  // A range of none reaches the host as its "none" value. Each marked text carries a caret behind
  // its last unit, so "abc" gives {3,0}. An uncertain text adds the dot pattern to the single
  // underline, which is why 1 becomes 257, and an empty text carries no underline.
  client->insert(u"가", std::nullopt);
  client->setMarked(u"abc", false);
  client->setMarked(u"ab", true);
  client->setMarked(u"", true);
  // "가" is one UTF-16 unit, so {0,1} covers it whole and only "x" is left in the document.
  client->insert(u"x", Range{0, 1});
  EXPECT_EQ(document->describedWrites(), (std::vector<std::string>{
                                             "insertText(\"가\", none)",
                                             "setMarkedText(\"abc\" underline 1, {3,0}, none)",
                                             "setMarkedText(\"ab\" underline 257, {2,0}, none)",
                                             "setMarkedText(\"\", {0,0}, none)",
                                             "insertText(\"x\", {0,1})",
                                         }));
  EXPECT_EQ(document->text(), u"x");
}

TEST_F(TextClientTest, UnknownAnswersBecomeNone) {
  document->setText(u"hello", Range{5, 0});
  EXPECT_EQ(client->selectedRange(), (Range{5, 0}));
  EXPECT_EQ(client->text(Range{0, 4}), u"hell");
  EXPECT_EQ(client->markedRange(), std::nullopt);
  EXPECT_TRUE(client->caretRect());
  // The same three reads now fail in the host; each has to come back as none, not as an empty text
  // or a zero rectangle.
  document->unreadable(true);
  EXPECT_EQ(client->selectedRange(), std::nullopt);
  EXPECT_EQ(client->text(Range{0, 4}), std::nullopt);
  EXPECT_EQ(client->caretRect(), std::nullopt);
}

TEST_F(TextClientTest, TheBundleIsReadOncePerSenderUntilTheNextActivation) {
  EXPECT_EQ(client->bundleIdentifier(), "com.example.editor");
  // The rename must stay unseen at first: a new wrapper of the same sender finds the cached answer
  // under the same identity. Only focus() clears the cache, after which even the old wrapper gives
  // the new name.
  document->setBundleIdentifier("com.example.renamed");
  EXPECT_EQ(IMKClient::make(typing->client())->bundleIdentifier(), "com.example.editor");
  typing->focus();
  EXPECT_EQ(client->bundleIdentifier(), "com.example.renamed");
  document->setBundleIdentifier(std::nullopt);
  // Clearing the cache by hand forces a fresh read. The host then reports no identifier, which
  // becomes an empty string.
  IMKClient::lastBundle.reset();
  EXPECT_EQ(client->bundleIdentifier(), "");
}

TEST_F(TextClientTest, WrappersShareTheirSendersIdentityAndTheRestrictedViewReadsNothing) {
  std::shared_ptr<IMKClient> again = IMKClient::make(typing->client());
  EXPECT_EQ(again->identity(), client->identity());
  EXPECT_EQ(again->identityOwner(), client->identityOwner());
  // A bare Sender is no text-input client, so the cast inside make() fails and no wrapper is made.
  EXPECT_EQ(IMKClient::make(std::make_shared<platform::Sender>()), nullptr);

  document->setText(u"hello", Range{5, 0});
  // The document is readable and has a caret at 5, so each none below comes from the view itself
  // and not from the host.
  RestrictedInput restricted(client);
  EXPECT_EQ(restricted.identity(), client->identity());
  EXPECT_EQ(restricted.selectedRange(), std::nullopt);
  EXPECT_EQ(restricted.text(Range{0, 1}), std::nullopt);
  EXPECT_EQ(restricted.markedRange(), std::nullopt);
  EXPECT_EQ(restricted.selectionWriter(), nullptr);
  // Cleared here so that the log holds just the four calls the view passes on to its base:
  // insertion, marking, caret rectangle and mode choice.
  document->clearCalls();
  restricted.insert(u"!", std::nullopt);
  restricted.setMarked(u"a", false);
  EXPECT_TRUE(restricted.caretRect());
  EXPECT_TRUE(restricted.selectMode(ModeID::id(InputMode::korean)));
  EXPECT_EQ(document->describedCalls(), (std::vector<std::string>{
                                            "insertText(\"!\", none)",
                                            "setMarkedText(\"a\" underline 1, {1,0}, none)",
                                            "attributes(0) -> {148,784,8,16}",
                                            "selectInputMode(\"org.gareum.inputmethod.Gareum.Korean\")",
                                        }));
}

TEST_F(TextClientTest, ModesAreSelectedOnlyWhenEnabledAndSelectionWritersOnlyInTextEdit) {
  sources_.install(platform::InputSource{ModeID::id(InputMode::english), std::string(ModeID::base),
                                         std::string(platform::source_type::keyboardInputMode), "Gareum",
                                         false, true, false});
  // The call log has to be empty before the refusal: selectMode() must return false without asking
  // the host at all.
  document->clearCalls();
  EXPECT_FALSE(client->selectMode(ModeID::id(InputMode::english)));
  EXPECT_TRUE(document->calls().empty());
  EXPECT_TRUE(client->selectMode(ModeID::id(InputMode::auto_)));
  EXPECT_EQ(document->inputMode(), ModeID::id(InputMode::auto_));
  // The fixture's document reports "com.example.editor", so the writer is refused on the
  // application name, before the selection is read.
  EXPECT_EQ(client->selectionWriter(), nullptr);
}

TEST_F(TextClientTest, TheControllerRoutesEventsAndTimesKeys) {
  typing->focus();
  EXPECT_EQ(server.controller(typing->client()).recognizedEvents(typing->client()), 0x200140Au);
  typing->type("dk");
  EXPECT_TRUE(core->hasMarked);
  // A click commits the word in progress and still reaches the host.
  EXPECT_FALSE(typing->click(platform::EventType::rightMouseDown));
  EXPECT_EQ(document->textUTF8(), "아");
  EXPECT_FALSE(core->hasMarked);
  // Key up is not the controller's.
  platform::Event up = platform::keyDownEvent(platform::KeyboardLayout::usANSI(), key::a, 0, 0);
  up.type = platform::EventType::keyUp;
  EXPECT_FALSE(server.deliver(up, typing->client()));
  // A null event must be turned down as not handled, without being dereferenced.
  EXPECT_FALSE(server.controller(typing->client()).handle(nullptr, typing->client()));

  // Commit requests and mode choices, the latter also when the value is no text.
  typing->type("rk");
  typing->commitComposition();
  EXPECT_EQ(document->textUTF8(), "아가");
  server.controller(typing->client())
      .setValue(platform::PropertyValue(std::int64_t{1}), platform::InputController::modeTag,
                typing->client());
  EXPECT_EQ(engine.mode(), InputMode::auto_);
  typing->selectMode(ModeID::id(InputMode::korean));
  EXPECT_EQ(engine.mode(), InputMode::korean);

  // Every key is timed, host calls apart; the source of each key is counted.
  document->costPerCall(0.000010);
  // The keys typed earlier in this test are already counted, so the checks below compare against
  // this number instead of starting from zero.
  const std::uint64_t before = core->diagnostics.total().keys;
  typing->type("gksrmf");
  EXPECT_EQ(core->diagnostics.total().keys - before, 6u);
  EXPECT_EQ(latency.held(), before + 6);
  // On virtual time only the host calls take time: every key's own time is nothing.
  const Diagnostics::Histogram& total = core->diagnostics.latencyHistogram();
  const Diagnostics::Histogram& own = core->diagnostics.ownTimeHistogram();
  std::uint64_t timed = 0, slow = 0;
  // Each host call now moves the virtual clock by 10 microseconds, so the six new keys must land
  // above bucket 0 in the total times. The own times leave host calls out, so all of those keys
  // stay in bucket 0.
  for (std::size_t bucket = 0; bucket < Diagnostics::bucketCount; ++bucket) {
    timed += total[bucket];
    slow += bucket > 0 ? total[bucket] : 0;
  }
  EXPECT_EQ(timed, before + 6);
  EXPECT_GE(slow, 6u);
  EXPECT_EQ(own[0], timed);
  EXPECT_EQ(core->diagnostics.sources("state 1"), core->diagnostics.total().keys);
}

TEST_F(TextClientTest, InjectedKeysCommitTheWordAndPassThrough) {
  typing->focus();
  typing->type("dk");
  // False means the key goes on to the host. The composed "아" must be committed first, or the
  // injected text would land in front of it or replace it.
  EXPECT_FALSE(typing->inject("안녕하세요"));
  EXPECT_EQ(document->textUTF8(), "아안녕하세요");
  EXPECT_EQ(core->diagnostics.passes("injected"), 1u);
  EXPECT_EQ(core->diagnostics.sources("state -1"), 1u);

  // Before any activation read the layout, no key is taken for an injected one.
  KeyboardLayout::forget();
  // With the layout forgotten there is nothing to compare the event's "b" with, although the key
  // code is that of "a". The injected count therefore stays at 1.
  EXPECT_EQ(KeyboardLayout::characters(key::a, false, false), std::nullopt);
  platform::Event event = platform::keyDownEvent(platform::KeyboardLayout::usANSI(), key::a, 0, 0);
  event.characters = u"b";
  typing->send(event);
  EXPECT_EQ(core->diagnostics.passes("injected"), 1u);
  // Command, Control or Option held: never injected.
  KeyboardLayout::refresh();
  platform::Event option =
      platform::keyDownEvent(platform::KeyboardLayout::usANSI(), key::a, platform::modifier::option, 0);
  // The layout has been read again, so a missing layout can no longer explain why the count stays
  // at 1.
  option.characters = u"å";
  typing->send(option);
  EXPECT_EQ(core->diagnostics.passes("injected"), 1u);
}

}  // namespace
}  // namespace gareum::app
