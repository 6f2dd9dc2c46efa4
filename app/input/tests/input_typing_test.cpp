// Typing key by key through the controller, with the real engine, into simulated documents: words and
// sentences, look-back rewrites, engine failures, stale clients, private fields, pause and won-sign
// keys, results abandoned by re-entrant hosts, orphaned words and the host behaviours of the knobs.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

using platform::SimDocument;
namespace key = platform::key;
namespace modifier = platform::modifier;

class InputTyping : public testing::InputFixture {
 protected:
  void SetUp() override {
    engine.setLookback(true);
    typing->focus();
  }

  std::vector<std::string> marks() const {
    std::vector<std::string> marked;
    for (const platform::HostCall& call : document->calls())
      if (call.method == "setMarkedText")
        marked.push_back(platform::toUTF8(call.text));
    return marked;
  }
};

TEST_F(InputTyping, AKoreanWordIsMarkedKeyByKeyAndCommittedAtSpace) {
  typing->type("dkssud");
  EXPECT_EQ(document->textUTF8(), "안녕");
  EXPECT_EQ(document->markedText(), u"안녕");
  EXPECT_EQ(marks(), (std::vector<std::string>{"d", "아", "안", "안ㄴ", "안녀", "안녕"}));
  EXPECT_TRUE(core->hasMarked);
  EXPECT_EQ(core->markedText, "안녕");

  document->clearCalls();
  EXPECT_EQ(typing->type(" "), 1);
  EXPECT_EQ(document->describedWrites(), (std::vector<std::string>{"insertText(\"안녕 \", none)"}));
  EXPECT_EQ(document->textUTF8(), "안녕 ");
  EXPECT_FALSE(document->marked());
  EXPECT_FALSE(core->hasMarked);
  EXPECT_EQ(core->diagnostics.commits("space"), 1u);
  EXPECT_EQ(core->diagnostics.total().keys, 7u);
}

TEST_F(InputTyping, SentencesSettleAsTheyWereMeant) {
  const std::pair<const char*, const char*> cases[] = {
      {"dhsmf anj ajrwl ", "오늘 뭐 먹지 "}, {"rmsid wlqdp dlTdj\n", "그냥 집에 있어\n"},
      {"I think so ", "I think so "},        {"dhsmf meeting ", "오늘 meeting "},
      {"Hello, World! ", "Hello, World! "},
  };
  for (const auto& [keys, settled] : cases) {
    document->setText(u"");
    typing->type(keys);
    EXPECT_EQ(document->textUTF8(), settled) << keys;
    EXPECT_FALSE(document->marked()) << keys;
  }
}

TEST_F(InputTyping, ALookBackRewritesThePreviousWordInPlace) {
  typing->type("so ");
  EXPECT_EQ(document->textUTF8(), "내 ");
  document->clearCalls();
  typing->type("good ");
  EXPECT_EQ(document->textUTF8(), "so good ");
  std::vector<std::string> writes = document->describedWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "insertText(\"so good \", {0,7})");
  EXPECT_EQ(core->diagnostics.corrections("lookback"), 1u);
  ASSERT_TRUE(core->lookedBack);
  EXPECT_EQ(core->lookedBack->range, (platform::Range{0, 8}));
  EXPECT_EQ(core->lookedBack->original, u"내 good ");
}

TEST_F(InputTyping, ALookBackWhoseTextMovedIsRetriedThenGivenUp) {
  typing->type("so ");
  // Another word appears before the caret behind the input method's back.
  typing->type("good");
  document->reenter([this] { document->setTextUTF8("x 내 y "); }, "insertText", SimDocument::Reentry::after);
  typing->type(" ");
  EXPECT_EQ(document->textUTF8(), "x 내 y ");
  EXPECT_EQ(core->diagnostics.corrections("lookbackFailed"), 0u);
  queue.advance(0.2);
  EXPECT_EQ(document->textUTF8(), "x 내 y ");
  EXPECT_EQ(core->diagnostics.corrections("lookbackFailed"), 1u);
  EXPECT_EQ(core->diagnostics.corrections("lookback"), 0u);
}

TEST_F(InputTyping, AnEngineFailurePausesAndPassesKeysThrough) {
  typing->type("rk");
  engine.failNextCallForTesting();
  typing->type("s");
  // The pending keys come back unconverted, and the key itself reaches the host.
  EXPECT_EQ(document->textUTF8(), "rks");
  EXPECT_TRUE(engine.paused());
  EXPECT_EQ(core->kept, "rk");
  EXPECT_EQ(core->diagnostics.failures(), 1u);
  EXPECT_EQ(core->diagnostics.commits("failure"), 1u);
  EXPECT_EQ(panel->visible().back(), "notice 입력기 오류로 일시정지했습니다. 입력 메뉴에서 다시 켜세요");

  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "rksdkssud ");
  EXPECT_EQ(core->diagnostics.passes("paused"), 7u);
}

TEST_F(InputTyping, AStaleClientIsPassedThroughForHalfASecondThenTakesOver) {
  std::shared_ptr<SimDocument> other;
  std::unique_ptr<platform::TypingDriver> otherTyping = open("com.example.other", &other);
  otherTyping->focus();
  ASSERT_EQ(core->activeApp, "com.example.other");

  // A late key of the first document, 0.2 s after the other became active.
  queue.advance(0.2);
  typing->type("a");
  EXPECT_EQ(document->textUTF8(), "a");
  EXPECT_EQ(core->activeApp, "com.example.other");
  EXPECT_EQ(core->diagnostics.events("staleClientCallback:key-seen"), 1u);

  queue.advance(0.3);
  typing->type("dkssud ");
  EXPECT_EQ(core->activeApp, "com.example.editor");
  EXPECT_EQ(core->diagnostics.events("staleClientCallback:key-returned"), 1u);
  EXPECT_EQ(document->textUTF8(), "a안녕 ");

  // A client never seen before is activated at once.
  std::shared_ptr<SimDocument> fresh;
  std::unique_ptr<platform::TypingDriver> freshTyping = open("com.example.fresh", &fresh);
  freshTyping->type("dkssud ");
  EXPECT_EQ(fresh->textUTF8(), "안녕 ");
  EXPECT_EQ(core->diagnostics.events("staleClientCallback:key-new"), 1u);
}

TEST_F(InputTyping, SecureAndPasswordFieldsPassEveryKey) {
  typing->type("rk");
  bool secure = true;
  core->secureInput = [&] { return secure; };
  typing->type("dkssud ");
  // The word in progress was committed as it stood; every key went to the host.
  EXPECT_EQ(document->textUTF8(), "가dkssud ");
  EXPECT_EQ(core->diagnostics.secureKeys(), 7u);
  EXPECT_EQ(core->diagnostics.passes("secure"), 7u);
  EXPECT_TRUE(engine.learningPaused());
  EXPECT_TRUE(core->kept.empty());

  secure = false;
  typing->selectMode(std::string(SystemMode::password));
  EXPECT_EQ(engine.mode(), InputMode::english);
  typing->type("abc");
  EXPECT_EQ(document->textUTF8(), "가dkssud abc");
  EXPECT_EQ(core->diagnostics.secureKeys(), 10u);
  EXPECT_EQ(core->diagnostics.events("systemMode:password"), 1u);

  typing->selectMode(ModeID::id(InputMode::auto_));
  EXPECT_EQ(engine.mode(), InputMode::auto_);
  typing->type(" dkssud ");
  EXPECT_EQ(document->textUTF8(), "가dkssud abc 안녕 ");
  EXPECT_FALSE(engine.learningPaused());
}

TEST_F(InputTyping, ThePauseKeyTogglesOncePerPress) {
  EXPECT_TRUE(typing->press(key::f12));
  EXPECT_TRUE(engine.paused());
  EXPECT_TRUE(typing->press(key::f12, 0, true));
  EXPECT_TRUE(engine.paused());
  EXPECT_EQ(panel->visible().back(), "notice 일시정지 — 그대로 입력합니다 (F12로 다시 켜기)");
  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "dkssud ");
  EXPECT_EQ(core->diagnostics.passes("paused"), 7u);

  EXPECT_TRUE(typing->press(key::f12));
  EXPECT_FALSE(engine.paused());
  EXPECT_EQ(panel->visible().back(), "notice 다시 판별합니다");
  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "dkssud 안녕 ");

  // In an excluded application the key is the application's.
  Settings::setExcludedApps({"com.example.editor"});
  EXPECT_FALSE(typing->press(key::f12));
  EXPECT_FALSE(engine.paused());
  EXPECT_EQ(core->diagnostics.passes("excluded"), 1u);
  // With the setting off it is an ordinary key.
  Settings::setExcludedApps({});
  Settings::setPauseKey(false);
  typing->press(key::f12);
  EXPECT_FALSE(engine.paused());
}

TEST_F(InputTyping, TheWonSignKeyInKoreanMode) {
  Settings::setWonSign(true);
  core->setMode(InputMode::korean, IMKClient::make(typing->client()));
  typing->type("rk");
  EXPECT_TRUE(typing->press(key::grave));
  EXPECT_EQ(document->textUTF8(), "가₩");
  // Shifted it is the tilde; in automatic mode the grave accent.
  typing->type("~");
  EXPECT_EQ(document->textUTF8(), "가₩~");
  core->setMode(InputMode::auto_, IMKClient::make(typing->client()));
  typing->type("`");
  EXPECT_EQ(document->textUTF8(), "가₩~`");
}

TEST_F(InputTyping, AResultAbandonedByANestedKeyLeavesTheNestedState) {
  typing->type("dk");
  // While the host takes the marked text of "s", the next key arrives.
  document->reenter([this] { typing->press(key::s); }, "setMarkedText", SimDocument::Reentry::after);
  typing->press(key::s);
  EXPECT_EQ(document->markedText(), u"안ㄴ");
  EXPECT_EQ(core->markedText, "안ㄴ");
  EXPECT_EQ(core->applyingResults, 0);
  typing->type("ud ");
  EXPECT_EQ(document->textUTF8(), "안녕 ");
}

TEST_F(InputTyping, AFieldReplyDuringAnApplicationWaitsForItsEnd) {
  std::function<void(FieldKind)> reply = core->fieldReply();
  document->reenter([&] { reply(FieldKind::search); }, "setMarkedText", SimDocument::Reentry::after);
  typing->type("r");
  EXPECT_EQ(core->field, FieldKind::search);
  EXPECT_EQ(core->diagnostics.events("fieldReplyDeferred"), 1u);
  EXPECT_EQ(core->diagnostics.events("staleFieldReply"), 0u);
}

TEST_F(InputTyping, AWordTheHostDroppedIsGivenUpAndTheKeyTriedOnce) {
  // By the key that finds the marked word gone: a text key goes to the engine once more as the start
  // of a new word, the candidate key is consumed without a second try, any other key goes to the host.
  struct Case {
    std::uint16_t keyCode;
    bool consumed;
    std::optional<std::string> marked;
    const char* text;
    bool nativeEdit;
  };
  const Case cases[] = {
      {key::s, true, "s", "s", false},
      {key::f2, true, std::nullopt, "아", false},
      {key::space, false, std::nullopt, "아 ", true},
  };
  for (const Case& test : cases) {
    document->setText(u"");
    document->reportMarkedRange(true);
    typing->type("dk");
    // The host stops reporting the marked text (it still shows it) but reports a caret.
    document->reportMarkedRange(false);
    const std::uint64_t dropped = core->diagnostics.events("markedDropped");
    EXPECT_EQ(typing->press(test.keyCode), test.consumed) << test.keyCode;
    EXPECT_EQ(core->diagnostics.events("markedDropped"), dropped + 1) << test.keyCode;
    EXPECT_EQ(core->markedText, test.marked) << test.keyCode;
    EXPECT_EQ(document->textUTF8(), test.text) << test.keyCode;
    EXPECT_EQ(core->nativeEditPending, test.nativeEdit) << test.keyCode;
    EXPECT_FALSE(core->orphaned);
    EXPECT_FALSE(core->redispatching);
    core->commitPending(IMKClient::make(typing->client()));
  }
}

TEST_F(InputTyping, HostsOfEveryKnob) {
  // No bundle identifier: typed as "", never excluded.
  {
    Settings::setExcludedApps({""});
    document->setBundleIdentifier(std::nullopt);
    typing->focus();
    typing->type("dkssud ");
    EXPECT_EQ(document->textUTF8(), "안녕 ");
    EXPECT_EQ(core->activeApp, "");
    Settings::setExcludedApps({});
  }
  // A host that never reports its marked range: typing goes on as usual.
  {
    std::shared_ptr<SimDocument> host;
    auto driver = open("com.example.quiet", &host);
    host->reportMarkedRange(false);
    driver->type("dkssud gksrmf ");
    EXPECT_EQ(host->textUTF8(), "안녕 한글 ");
    EXPECT_EQ(core->diagnostics.events("markedDropped"), 0u);
  }
  // A late reader: the look-back finds its text on a retry.
  {
    std::shared_ptr<SimDocument> host;
    auto driver = open("com.example.late", &host);
    host->readLate(0, 0.03);
    driver->type("so ");
    queue.advance(0.1);
    driver->type("good ");
    EXPECT_EQ(host->textUTF8(), "내 good ");
    queue.advance(0.1);
    EXPECT_EQ(host->textUTF8(), "so good ");
  }
  // An append-only host: the rewrite is not verified, so it is not remembered for the candidate key.
  {
    std::shared_ptr<SimDocument> host;
    auto driver = open("com.example.append", &host);
    host->appendOnly(true);
    driver->type("so good ");
    EXPECT_EQ(host->textUTF8(), "내 good so good ");
    EXPECT_FALSE(core->lookedBack);
  }
  // A terminal: the document cannot be read; the look-back is retyped through Delete characters.
  {
    std::shared_ptr<SimDocument> host;
    auto driver = open("com.example.console", &host);
    host->terminal(true);
    driver->focus();
    core->fieldReply()(FieldKind::terminal);
    driver->type("so good ");
    EXPECT_EQ(host->textUTF8(), "so good ");
    EXPECT_EQ(host->calls().back().describe(), "insertText(\"\x7F\x7F\x7F\x7F\x7F\x7F\x7Fso good \", none)");
    EXPECT_EQ(core->diagnostics.corrections("lookbackRetyped"), 1u);
    EXPECT_EQ(core->terminalCaretText, u"so good ");
  }
  // An unreadable host: typing works, the look-back cannot be checked and is given up.
  {
    std::shared_ptr<SimDocument> host;
    auto driver = open("com.example.blind", &host);
    host->unreadable(true);
    driver->type("so good ");
    queue.advance(0.2);
    EXPECT_EQ(host->textUTF8(), "내 good ");
    EXPECT_EQ(core->diagnostics.corrections("lookbackFailed"), 1u);
  }
}

TEST_F(InputTyping, TheCandidateHintNamesTheCandidateKeyInForce) {
  typing->type("wo");
  EXPECT_EQ(panel->visible().back(), "candidate wo | 확인 필요 · ; / F2 → 재   Space 확정");
  Settings::setBindings({{Command::candidate, KeyBinding(99, KeyBinding::shift)}});
  typing->type("\b\bwo");
  EXPECT_EQ(panel->visible().back(), "candidate wo | 확인 필요 · ; / ⇧F3 → 재   Space 확정");
  Settings::setBindings({{Command::candidate, std::nullopt}});
  Settings::setSemicolon(false);
  typing->type("\b\bwo");
  EXPECT_EQ(panel->visible().back(), "candidate wo | 확인 필요 · → 재   Space 확정");
  Settings::setCandidateWindow("never");
  panel->shown.clear();
  typing->type("\b\bwo");
  EXPECT_TRUE(panel->visible().empty());
}

TEST_F(InputTyping, ModeChangesReachTheHostTheSettingsAndTheBadge) {
  auto client = IMKClient::make(typing->client());
  core->setMode(InputMode::korean, client);
  EXPECT_EQ(document->inputMode(), ModeID::id(InputMode::korean));
  EXPECT_EQ(core->reportedMode, ModeID::id(InputMode::korean));
  EXPECT_EQ(panel->visible().back(), "mode 가 한글");
  // With auto-lock on, only automatic mode is stored.
  EXPECT_EQ(Settings::mode(), InputMode::auto_);
  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "안녕 ");

  // A vi-style Escape leaves for English, reaches the application, and stores nothing.
  Settings::setAutoLock(false);
  Settings::setEscVi("all");
  EXPECT_FALSE(typing->press(platform::key::escape));
  EXPECT_EQ(engine.mode(), InputMode::english);
  EXPECT_EQ(core->viReturn, InputMode::korean);
  EXPECT_EQ(Settings::mode(), InputMode::auto_);
  EXPECT_FALSE(typing->press(platform::key::escape));
  EXPECT_EQ(engine.mode(), InputMode::english);

  core->setMode(InputMode::auto_, client);
  EXPECT_EQ(Settings::mode(), InputMode::auto_);
  EXPECT_EQ(panel->visible().back(), "mode 가A 자동");
}

TEST_F(InputTyping, AWordOfTheKeepListCountsAsUsedWhenCommittedAsShown) {
  engine.setExceptions({"dkssud"}, {});
  std::vector<std::pair<std::string, bool>> used;
  core->dictionaryUsed = [&](const std::string& word, bool convert) { used.emplace_back(word, convert); };
  typing->type("dkssud ");
  EXPECT_EQ(document->textUTF8(), "dkssud ");
  EXPECT_EQ(used, (std::vector<std::pair<std::string, bool>>{{"dkssud", false}}));
}

}  // namespace
}  // namespace gareum::app
