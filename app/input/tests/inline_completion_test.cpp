// Tab completion on virtual time with a scripted source: the consistency rule, the debounced lookup,
// stale answers, Tab with its read-back and verification, halting, the per-call ceiling, Shift+Tab
// within its window, the source's release and the expressions panel's search.
#include "input/inline_completion.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"

namespace gareum::app::inline_completion_test {
namespace {

namespace key = platform::key;
namespace modifier = platform::modifier;

// These tests take Tab completion from typed keys to the written text, with a source that answers
// on demand and a panel that records what it is shown. Typing a word and a space starts the
// debounce, then the source is queried; a fitting answer becomes core's proposal, and Tab writes
// it into the document. Most tests begin with offer(), which runs this path up to the proposal,
// and then disturb one step. Failures and slowness are kept per application and can halt it in
// Settings.
constexpr const char* kApp = "com.example.editor";

// Answers only when the test says so.
class ScriptedSource final : public CompletionSource {
 public:
  // Keeps only the newest reply; a second query before the answer replaces the first.
  void complete(const std::string& text, Reply reply) override {
    queries.push_back(text);
    pending = std::move(reply);
  }
  void release() override { ++released; }

  // The reply is taken out of pending before it is called, so a query started from within it can
  // store its own reply without being overwritten.
  void answer(std::vector<CompletionItem> items) {
    ASSERT_TRUE(pending);
    Reply reply = std::exchange(pending, nullptr);
    reply(CompletionAnswer{std::move(items), 0});
  }

  std::vector<std::string> queries;
  Reply pending;
  int released = 0;
};

// A panel that shows completions under tokens of its own.
class CompletionPanel final : public Feedback {
 public:
  void showCandidate(const std::string&, const std::string&, CaretPlace) override {}
  void showNotice(const std::string& text, CaretPlace, bool) override { notices.push_back(text); }
  void showMode(const std::string&, CaretPlace) override {}
  void showChoices(const std::vector<std::string>&, int, const std::string&, CaretPlace) override {}
  void hide() override { showing = 0; }
  // Tokens count up from 1, which leaves 0 to mean that nothing is showing.
  int showCompletion(const std::string& text, const std::string& hint, CaretPlace) override {
    shown.push_back(text + " | " + hint);
    return showing = ++tokens;
  }
  bool isShowing(int token) override { return token != 0 && token == showing; }

  std::vector<std::string> shown, notices;
  int showing = 0, tokens = 0;
};

// The first matched units of the text must equal the end of the context, and what follows must
// equal the remainder. For "you there" with 4, "you " ends "see you " and "there" is left; with 3,
// " there" would be left.
TEST(InlineCompletion, AnItemMustContinueTheContextExactly) {
  struct Case {
    const char* text;
    const char* remainder;
    std::int64_t matched;
    bool expected;
  };
  // The context has 8 units, so a match of 9 cannot fit. The last row is refused because its
  // remainder starts with a combining accent, which would join the space already written.
  const std::u16string context = u"see you ";
  const Case cases[] = {
      {"you there", "there", 4, true},      {"you there", "there", 3, false},
      {"yo there", "there", 3, false},      {"you there", "", 4, false},
      {"you there", "here!", 4, false},     {"you there", "there", 0, false},
      {"e you there", "there", 6, true},    {"see you there", "there", 9, false},
      {"you \u0301x", "\u0301x", 4, false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(CompletionRules::consistent({"id", test.text, test.remainder, test.matched}, context),
              test.expected)
        << test.text << " / " << test.remainder << " / " << test.matched;
}

class Completion : public testing::InputFixture {
 protected:
  // Both the general switch and the application list have to allow completion before any lookup
  // happens.
  void SetUp() override {
    Settings::setTabCompletion(true);
    Settings::setTabCompletionApps({kApp});
    core->completionSource = source;
    core->feedback = shownPanel;
    typing->focus();
    core->setMode(InputMode::english, IMKClient::make(typing->client()));
  }

  // Types the words, waits out the debounce and answers with one fitting item.
  void offer() {
    // Clearing the old queries and text lets a test call offer() more than once with the same
    // expectations. A failed ASSERT in here leaves only this helper, not the calling test.
    source->queries.clear();
    document->setText(u"");
    typing->type("see you ");
    queue.advance(CompletionRules::debounce);
    ASSERT_EQ(source->queries, std::vector<std::string>{"see you "});
    // The first item claims that "no" ends the context, which is false, so it is passed over and
    // the second becomes the proposal.
    source->answer({{"x", "nope", "pe", 2}, {"1", "you there", "there", 4}});
    ASSERT_TRUE(core->proposal);
  }

  // True means the key was consumed; false leaves it to the application.
  bool tab(std::uint64_t flags = 0) { return typing->press(key::tab, flags); }

  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::shared_ptr<CompletionPanel> shownPanel = std::make_shared<CompletionPanel>();
};

TEST_F(Completion, AProposalShowsAfterTheDebounceAndTabWritesIt) {
  typing->type("see you ");
  // Nothing is asked after 0.1 s, and the query is there at 0.15 s.
  queue.advance(0.1);
  EXPECT_TRUE(source->queries.empty());
  queue.advance(0.05);
  ASSERT_EQ(source->queries, std::vector<std::string>{"see you "});
  source->answer({{"x", "nope", "pe", 2}, {"1", "you there", "there", 4}});
  EXPECT_EQ(shownPanel->shown,
            std::vector<std::string>{"there | Tab 완성 · Esc 닫기 · 아직 본문에 넣지 않았습니다"});
  EXPECT_EQ(core->diagnostics.events("completionShown"), 1u);
  // The proposal is only in the panel so far; the document is untouched.
  EXPECT_EQ(document->textUTF8(), "see you ");

  EXPECT_TRUE(tab());
  EXPECT_EQ(document->textUTF8(), "see you there");
  EXPECT_EQ(core->diagnostics.events("completionAccepted"), 1u);
  EXPECT_EQ(core->undoTypingLabel(), "Tab 완성");
  EXPECT_TRUE(core->canUndoCompletion());
  EXPECT_EQ(shownPanel->notices.size(), 1u);
  // A successful acceptance is recorded as one false entry; failed ones count towards halting.
  EXPECT_EQ(core->completionHealth[kApp].recent, std::deque<bool>{false});

  // The notice about the undo keys comes once per application.
  typing->type(" ");
  queue.advance(CompletionRules::debounce);
  // The context is now "see you there ", so the six matched units are "there " and "again" is
  // written.
  source->answer({{"2", "there again", "again", 6}});
  EXPECT_TRUE(tab());
  EXPECT_EQ(document->textUTF8(), "see you there again");
  EXPECT_EQ(shownPanel->notices.size(), 1u);
}

TEST_F(Completion, AKeyWithinTheDebounceOrBeforeTheAnswerWins) {
  typing->type("see you ");
  queue.advance(0.1);
  // This letter cancels the waiting lookup and starts none of its own, even after a full second;
  // the space typed next does.
  typing->type("x");
  queue.advance(1);
  EXPECT_TRUE(source->queries.empty());

  typing->type(" ");
  queue.advance(CompletionRules::debounce);
  ASSERT_EQ(source->queries.size(), 1u);
  typing->type("y");
  // The item fits the context that was queried, "see you x ", but "y" has been typed since, so the
  // answer counts as stale and is not shown.
  source->answer({{"1", "x there", "there", 2}});
  EXPECT_FALSE(core->proposal);
  EXPECT_EQ(core->diagnostics.events("completionStale"), 1u);
}

TEST_F(Completion, AChangedStoreTakesTheProposalAway) {
  offer();
  // The proposal came from the old store contents, so it is withdrawn at once, without waiting for
  // a key.
  core->completionSourceChanged();
  EXPECT_FALSE(core->proposal);
  EXPECT_EQ(shownPanel->showing, 0);
  EXPECT_EQ(core->diagnostics.events("completionSourceChanged"), 1u);
  // With the proposal gone, Tab is the application's.
  EXPECT_FALSE(tab());
}

TEST_F(Completion, NoFittingItemShowsNothing) {
  typing->type("see you ");
  queue.advance(CompletionRules::debounce);
  source->answer({{"1", "yo there", "there", 3}});
  EXPECT_FALSE(core->proposal);
  // The answer arrived in time but no item passed the rule, which is counted apart from a stale
  // answer.
  EXPECT_EQ(core->diagnostics.events("completionInconsistent"), 1u);
}

TEST_F(Completion, EscDismissesAndATabAfterAChangeGoesToTheApp) {
  offer();
  EXPECT_TRUE(typing->press(key::escape));
  EXPECT_FALSE(core->proposal);
  EXPECT_EQ(core->diagnostics.events("completionDismissed"), 1u);

  offer();
  // The text before the caret changed behind the proposal.
  document->setTextUTF8("see You ", platform::Range{8, 0});
  tab();
  EXPECT_EQ(core->diagnostics.events("completionRecheckFailed"), 1u);
  EXPECT_EQ(document->textUTF8(), "see You \t");
}

TEST_F(Completion, ShiftTabTakesTheAcceptanceBackWithinItsWindow) {
  offer();
  ASSERT_TRUE(tab());
  queue.advance(10);
  EXPECT_TRUE(tab(modifier::shift));
  EXPECT_EQ(document->textUTF8(), "see you ");
  EXPECT_EQ(core->diagnostics.events("completionUndone"), 1u);
  // The acceptance is gone from the undo state, so it cannot be taken back twice.
  EXPECT_FALSE(core->canUndoTyping());

  offer();
  ASSERT_TRUE(tab());
  // Ten seconds were still within the window; 61 are not.
  queue.advance(61);
  tab(modifier::shift);
  EXPECT_EQ(core->diagnostics.events("shiftTabExpired"), 1u);
  // Only the first 13 characters are compared, because the expired Shift+Tab goes on as an
  // ordinary key and may add something after them.
  EXPECT_EQ(document->textUTF8().substr(0, 13), "see you there");
}

TEST_F(Completion, AWriteThatCannotBeConfirmedHaltsTheApp) {
  std::vector<std::pair<std::string, std::string>> halts;
  core->completionHalted = [&](const std::string& app, const std::string& reason) {
    halts.emplace_back(app, reason);
  };
  offer();
  // The host takes the insertion back at once.
  document->reenter([this] { document->setTextUTF8("see you ", platform::Range{8, 0}); }, "insertText");
  ASSERT_TRUE(tab());
  queue.advance(0.05);
  // One missing read-back is not yet a failure: nothing is halted after 0.05 s, and the verdict is
  // there by 0.25 s.
  EXPECT_TRUE(halts.empty());
  queue.advance(0.2);
  EXPECT_EQ(core->diagnostics.events("completionUnclear"), 1u);
  EXPECT_EQ(halts, (std::vector<std::pair<std::string, std::string>>{{kApp, "unclearWrite"}}));
  EXPECT_EQ(Settings::tabCompletionHalted().at(kApp), "unclearWrite");
  // Nothing confirmed was written, so there must be nothing to undo.
  EXPECT_FALSE(core->canUndoCompletion());
  EXPECT_EQ(shownPanel->notices.back(), "이 앱의 Tab 완성을 멈췄습니다 · 입력 메뉴에서 다시 켤 수 있습니다");

  // Halted: no lookup at all.
  typing->type("a ");
  queue.advance(1);
  // The one query is from offer(); the halted application adds none.
  EXPECT_EQ(source->queries.size(), 1u);

  // Turned on again, the second failed write in the last hundred halts it for good.
  Settings::setTabCompletion(true, kApp);
  offer();
  document->reenter([this] { document->setTextUTF8("see you ", platform::Range{8, 0}); }, "insertText");
  ASSERT_TRUE(tab());
  queue.advance(0.25);
  EXPECT_EQ(halts.back(), (std::pair<std::string, std::string>{kApp, "failedWrites"}));
}

TEST_F(Completion, SlowReadingHaltsTheApp) {
  typing->type("see you ");
  // Every document call now takes 6 ms of virtual time. The cost shows while the context is being
  // read, so the halt comes before the source is asked.
  document->costPerCall(0.006);
  queue.advance(CompletionRules::debounce);
  EXPECT_TRUE(source->queries.empty());
  EXPECT_EQ(Settings::tabCompletionHalted().at(kApp), "slowLookup");
  EXPECT_EQ(core->diagnostics.events("completionHalted"), 1u);
}

TEST_F(Completion, ASlowAcceptanceKeepsItsTextAndHaltsTheApp) {
  offer();
  // Set after the proposal exists, so that only the acceptance is slow. The text stays, and the
  // halt affects later completions.
  document->costPerCall(0.004);
  EXPECT_TRUE(tab());
  EXPECT_EQ(document->textUTF8(), "see you there");
  EXPECT_EQ(Settings::tabCompletionHalted().at(kApp), "slowAccept");
}

TEST_F(Completion, TheSourceIsReleasedAMinuteAfterTheLastLookup) {
  offer();
  queue.advance(59);
  EXPECT_EQ(source->released, 0);
  // The new lookup starts the minute afresh. Another 59 s release nothing, and 1.5 s more make
  // 60.5 s since that lookup.
  typing->type("x ");
  queue.advance(CompletionRules::debounce);
  ASSERT_EQ(source->queries.size(), 2u);
  queue.advance(59);
  EXPECT_EQ(source->released, 0);
  queue.advance(1.5);
  EXPECT_EQ(source->released, 1);
}

TEST_F(Completion, OnlyAllowedAppsAndPlainFieldsComplete) {
  // Undoes the other blocks, so each is tested alone. It does not clear the halted list, which is
  // why the halting block comes last and the list is emptied after the loop.
  auto allow = [this] {
    Settings::setTabCompletion(true);
    Settings::setTabCompletionApps({kApp});
    Settings::setExcludedApps({});
    core->screenReader = [] { return false; };
    core->fieldChanged(FieldKind::standard);
  };
  const std::vector<std::function<void()>> blocks = {
      [] { Settings::setTabCompletionApps({}); },
      [] { Settings::setTabCompletion(false); },
      [this] { core->screenReader = [] { return true; }; },
      [this] { core->fieldChanged(FieldKind::search); },
      [] { Settings::setExcludedApps({kApp}); },
      [] {
        Settings::setTabCompletionHalted({{kApp, "slowAccept"}});
      },
  };
  for (const auto& block : blocks) {
    allow();
    block();
    typing->type("a ");
    queue.advance(1);
  }
  // Queries add up over all the blocks, so one check covers them. The same typing then gives one
  // query once nothing blocks it.
  EXPECT_TRUE(source->queries.empty());
  Settings::setTabCompletionHalted({});
  allow();
  typing->type("a ");
  queue.advance(1);
  EXPECT_EQ(source->queries.size(), 1u);
}

TEST_F(Completion, TheSearchOfTheExpressionsPanelIsTheLastWord) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"one two", "two"}, {"one ", "one"}, {"  \n ", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    document->setTextUTF8(text);
    // The caret goes to the end of the text, counted in UTF-16 units. The search skips spaces
    // before it, so "one " gives "one", and a text of blanks alone gives no search.
    document->setSelection({static_cast<std::int64_t>(platform::toUTF16(text).size()), 0});
    EXPECT_EQ(core->completionQuery(IMKClient::make(typing->client())), expected) << text;
  }
}

}  // namespace
}  // namespace gareum::app::inline_completion_test
