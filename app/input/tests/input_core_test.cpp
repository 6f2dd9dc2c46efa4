// Client sessions of the key-handling core: activation and hand-over, start modes, system input
// modes, field replies, who may read the document, the private-field rules and the exclusion list.
#include <gtest/gtest.h>

#include "input_fixture.h"

namespace gareum::app {
namespace {

using platform::SimDocument;

class InputCoreTest : public testing::InputFixture {
 protected:
  InputCore::Client client(const std::unique_ptr<platform::TypingDriver>& driver) {
    return IMKClient::make(driver->client());
  }
  InputCore::Client first() { return client(typing); }
};

TEST_F(InputCoreTest, ActivatingTheComposingClientAgainKeepsItsWord) {
  typing->focus();
  typing->type("dk");
  std::uint64_t epoch = core->fieldEpoch;
  int checks = 0;
  core->checkField = [&] { ++checks; };
  typing->focus();
  EXPECT_TRUE(engine.isComposing());
  EXPECT_EQ(document->markedText(), u"아");
  EXPECT_EQ(core->fieldEpoch, epoch + 1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(core->diagnostics.events("activationDuringComposition"), 1u);
  typing->type("s ");
  EXPECT_EQ(document->textUTF8(), "안 ");
}

TEST_F(InputCoreTest, AnotherClientTakesOverAfterTheWordIsCommittedIntoThePrevious) {
  typing->focus();
  typing->type("dkssud");
  std::shared_ptr<SimDocument> other;
  auto otherTyping = open("com.example.other", &other);
  otherTyping->focus();
  EXPECT_EQ(document->textUTF8(), "안녕");
  EXPECT_FALSE(document->marked());
  EXPECT_EQ(core->kept, "안녕");
  EXPECT_EQ(core->diagnostics.events("handoffComposition"), 0u);  // deactivation committed it first
  EXPECT_EQ(core->diagnostics.commits("focus"), 1u);
  EXPECT_FALSE(engine.isComposing());

  // Activated without a deactivation in between, the hand-over is counted.
  otherTyping->type("rk");
  core->activate(first(), false);
  EXPECT_EQ(other->textUTF8(), "가");
  EXPECT_EQ(core->diagnostics.app("com.example.other").events.at("handoffComposition"), 1u);

  // The kept word goes back in when asked.
  core->reinsertKept(first());
  EXPECT_EQ(document->textUTF8(), "안녕가");
}

TEST_F(InputCoreTest, StartModesByApplication) {
  struct Case {
    const char* name;
    bool autoLock, perAppMode;
    std::optional<std::string> appMode;
    std::optional<std::string> profileMode;
    InputMode stored;
    InputMode expected;
  };
  const Case cases[] = {
      {"auto-lock ignores remembered modes", true, true, "korean", std::nullopt, InputMode::english,
       InputMode::auto_},
      {"auto-lock takes the profile", true, true, "korean", "english", InputMode::korean, InputMode::english},
      {"remembered mode", false, true, "korean", "english", InputMode::auto_, InputMode::korean},
      {"unknown remembered text falls to the profile", false, true, "Korean", "english", InputMode::auto_,
       InputMode::english},
      {"then to the stored mode", false, true, "Korean", std::nullopt, InputMode::english,
       InputMode::english},
      {"per-app modes off", false, false, "korean", std::nullopt, InputMode::english, InputMode::english},
  };
  int index = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string app = "com.example.app" + std::to_string(index++);
    Settings::setAutoLock(test.autoLock);
    Settings::setPerAppMode(test.perAppMode);
    Settings::setMode(test.stored);
    Settings::TextMap modes;
    if (test.appMode)
      modes[app] = *test.appMode;
    Settings::setAppModes(modes);
    AppProfiles profiles;
    if (test.profileMode)
      profiles[app] = AppProfile{test.profileMode, std::nullopt, false};
    Settings::setProfiles(profiles);
    auto driver = open(app);
    driver->focus();
    EXPECT_EQ(engine.mode(), test.expected);
    // The start mode is applied quietly and leaves the stored mode alone.
    EXPECT_EQ(Settings::mode(), test.stored);
  }
  // A second client of the same application keeps the mode it has.
  core->setMode(InputMode::korean, nullptr);
  auto sameApp = open("com.example.app" + std::to_string(index - 1));
  sameApp->focus();
  EXPECT_EQ(engine.mode(), InputMode::korean);
}

TEST_F(InputCoreTest, SystemModesForActiveAndWaitingClients) {
  // Roman chosen for a client never activated: remembered until it becomes active.
  typing->selectMode(std::string(SystemMode::roman));
  EXPECT_EQ(core->diagnostics.events("staleClientCallback"), 1u);
  EXPECT_EQ(core->diagnostics.events("staleClientCallback:mode-new"), 1u);
  typing->focus();
  EXPECT_EQ(engine.mode(), InputMode::english);
  EXPECT_EQ(core->systemMode, std::string(SystemMode::roman));
  EXPECT_EQ(core->modeBeforeSystemMode, InputMode::auto_);

  // An own id ends it and brings the mode from before back.
  typing->selectMode(ModeID::id(InputMode::auto_));
  EXPECT_EQ(engine.mode(), InputMode::auto_);
  EXPECT_FALSE(core->systemMode);

  // A client that was seen and is held: nothing happens.
  auto otherTyping = open("com.example.other");
  otherTyping->focus();
  typing->selectMode(std::string(SystemMode::password));
  EXPECT_EQ(core->diagnostics.events("staleClientCallback:mode-seen"), 1u);
  EXPECT_FALSE(core->pendingSystemMode);

  // While no id was recorded, automatic mode is only recorded; the same id twice changes nothing.
  core->reportedMode.reset();
  core->setMode(InputMode::korean, client(otherTyping));
  core->reportedMode.reset();
  otherTyping->selectMode(ModeID::id(InputMode::auto_));
  EXPECT_EQ(engine.mode(), InputMode::korean);
  otherTyping->selectMode(ModeID::id(InputMode::english));
  EXPECT_EQ(engine.mode(), InputMode::english);
  core->setMode(InputMode::korean, client(otherTyping));
  core->reportedMode = ModeID::id(InputMode::english);
  otherTyping->selectMode(ModeID::id(InputMode::english));
  EXPECT_EQ(engine.mode(), InputMode::korean);
}

TEST_F(InputCoreTest, FieldRepliesCountOnlyForTheLatestCheckOfTheActiveClient) {
  typing->focus();
  std::function<void(FieldKind)> old = core->fieldReply();
  std::function<void(FieldKind)> latest = core->fieldReply();
  old(FieldKind::search);
  EXPECT_EQ(core->field, FieldKind::standard);
  EXPECT_EQ(core->diagnostics.events("staleFieldReply"), 1u);
  latest(FieldKind::grid);
  EXPECT_EQ(core->field, FieldKind::grid);
  EXPECT_TRUE(core->fieldKnown);

  // A grid is remembered for the client's next activation; a search field is not.
  auto otherTyping = open("com.example.other");
  otherTyping->focus();
  EXPECT_EQ(core->field, FieldKind::standard);
  typing->focus();
  EXPECT_EQ(core->field, FieldKind::grid);
  EXPECT_FALSE(core->fieldKnown);

  // After deactivation the answer is stale.
  std::function<void(FieldKind)> reply = core->fieldReply();
  typing->blur();
  reply(FieldKind::secure);
  EXPECT_EQ(core->field, FieldKind::grid);
  EXPECT_EQ(core->diagnostics.events("staleFieldReply"), 2u);

  // With sixteen clients known, the next answer starts the table afresh.
  for (int index = 0; index < 16; ++index) {
    auto driver = open("com.example.many" + std::to_string(index));
    driver->focus();
    core->fieldReply()(FieldKind::search);
  }
  EXPECT_EQ(core->knownFields.size(), 1u);
}

TEST_F(InputCoreTest, WhoMayReadTheDocument) {
  struct Case {
    const char* app;
    FieldKind field;
    bool known;
    bool readable;
  };
  const Case cases[] = {
      {"com.example.editor", FieldKind::standard, false, true},
      {"com.example.editor", FieldKind::search, true, true},
      {"com.example.editor", FieldKind::unknown, false, false},
      {"com.example.editor", FieldKind::grid, true, false},
      {"com.example.editor", FieldKind::terminal, true, false},
      {"com.example.editor", FieldKind::secure, true, false},
      {"com.apple.Terminal", FieldKind::standard, true, false},
      {"com.microsoft.VSCode", FieldKind::standard, false, false},
      {"com.microsoft.VSCode", FieldKind::standard, true, true},
  };
  // Documents stay open: an identity is an address, and a new document may reuse a closed one's.
  std::vector<std::unique_ptr<platform::TypingDriver>> drivers;
  for (const Case& test : cases) {
    drivers.push_back(open(test.app));
    InputCore::Client view = client(drivers.back());
    core->field = test.field;
    core->fieldKnown = test.known;
    EXPECT_EQ(!core->textView(view)->isRestricted(), test.readable) << test.app << " " << test.field.name();
  }
  auto restricted = std::make_shared<RestrictedInput>(first());
  core->field = FieldKind::standard;
  EXPECT_EQ(core->textView(restricted), restricted);
  EXPECT_EQ(core->textView(nullptr), nullptr);
}

TEST_F(InputCoreTest, APrivateFieldForgetsWhatCouldRepeatIt) {
  typing->focus();
  typing->type("dkssud");
  typing->blur();
  EXPECT_EQ(core->kept, "안녕");
  typing->focus();
  core->fieldReply()(FieldKind::secure);
  EXPECT_TRUE(core->kept.empty());
  EXPECT_TRUE(engine.learningPaused());
  core->reinsertKept(first());
  EXPECT_EQ(document->textUTF8(), "안녕");
  core->fieldReply()(FieldKind::standard);
  EXPECT_FALSE(engine.learningPaused());
}

TEST_F(InputCoreTest, TogglingExclusionAddsOnceAndRemovesEveryOccurrence) {
  typing->focus();
  typing->type("rk");
  core->toggleExclusion(first());
  EXPECT_EQ(Settings::excludedApps(), (Settings::TextList{"com.example.editor"}));
  EXPECT_EQ(document->textUTF8(), "가");
  EXPECT_TRUE(core->isExcluded(first()));
  typing->type("rk");
  EXPECT_EQ(document->textUTF8(), "가rk");

  Settings::setExcludedApps({"com.example.editor", "com.example.other", "com.example.editor"});
  core->toggleExclusion(first());
  EXPECT_EQ(Settings::excludedApps(), (Settings::TextList{"com.example.other"}));
  EXPECT_FALSE(core->isExcluded(first()));
}

TEST_F(InputCoreTest, StaleCallsChangeNothing) {
  typing->focus();
  typing->type("rk");
  auto otherTyping = open("com.example.other");
  InputCore::Client other = client(otherTyping);
  core->commitPending(other);
  core->deactivate(other);
  core->pointerFocusChanged(other);
  EXPECT_TRUE(engine.isComposing());
  EXPECT_EQ(core->diagnostics.events("staleClientCallback"), 3u);
  for (const char* reason : {"commit", "deactivate", "pointer"})
    EXPECT_EQ(
        core->diagnostics.app("com.example.other").events.at(std::string("staleClientCallback:") + reason),
        1u);
  // The field is checked again 0.3 s after a commit.
  int checks = 0;
  core->checkField = [&] { ++checks; };
  core->commitPending(first());
  queue.advance(0.29);
  EXPECT_EQ(checks, 1);  // the commit's own check
  queue.advance(0.02);
  EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace gareum::app
