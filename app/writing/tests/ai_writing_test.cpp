// The AI writing configuration from the settings, the keychain and the keep lists; the provider-listing
// fields; the texts of flags and processing locations.
#include "writing/ai_writing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "input/text_client.h"
#include "platform/bundle.h"
#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"
#include "platform/sim_document_fake.h"
#include "settings/settings.h"
#include "test_support.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "writing/ai_writing_panel.h"
#include "writing/tests/ai_writing_fixture.h"
#include "writing/tests/text_client_target.h"

namespace gareum::app {
namespace {

using platform::PropertyValue;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The configuration copies the settings when it is built, so an open panel keeps its provider and
// key while the settings change underneath it. The clock is the exception: it is a function that
// is asked at each call.
TEST_F(AIWritingTest, ConfigIsASnapshotOfTheSettings) {
  platform::FakeMainQueue queue;
  Settings::setAiProvider("ollama");
  Settings::setAiModel("qwen");
  Settings::setAiBaseURL("http://127.0.0.1:11434");
  Settings::setAiProbeLocal(false);
  Settings::setAiAction("shorten");
  // Consent is compared without regard to order here; the order of the stored list matters in the
  // consent test further down.
  Settings::setAiConsentedProviders({"ollama", "claude_cli"});
  storeKey("sk-test");
  AIWritingConfig config = AIWriting::config(false, {});
  EXPECT_EQ(config.provider, "ollama");
  EXPECT_EQ(config.model, "qwen");
  EXPECT_EQ(config.baseURL, "http://127.0.0.1:11434");
  EXPECT_EQ(config.apiKey.reveal(), "sk-test");
  EXPECT_FALSE(config.probeLocal);
  EXPECT_EQ(config.action, "shorten");
  EXPECT_THAT(config.consented, UnorderedElementsAre("ollama", "claude_cli"));
  EXPECT_FALSE(config.basicOnly);
  EXPECT_FALSE(config.localProofread);
  // The fake clock is set after the configuration is built, yet now() returns this value. A time
  // captured at construction would fail here.
  queue.setNow(1'800'000'000.0);
  EXPECT_EQ(config.now(), 1'800'000'000.0);

  // A later change of the setting must not reach the configuration already made, or the provider
  // could switch between what the user was shown and what is sent.
  Settings::setAiProvider("codex_cli");
  EXPECT_EQ(config.provider, "ollama");
}

TEST_F(AIWritingTest, BasicOnlyLeavesTheKeyUnreadAndKeepsTheLocalRules) {
  storeKey("sk-test");
  // Probing is switched on in the settings so that the false expected below can come only from the
  // basic-only argument.
  Settings::setAiProbeLocal(true);
  // The count is taken after the key is stored and compared after config() runs. An equal count
  // proves that the keychain was not even asked, which an empty key alone would not show.
  std::size_t callsBefore = keychain_.calls().size();
  AIWritingSources sources;
  sources.fixText = [](std::string_view text) { return "[" + std::string(text) + "]"; };
  AIWritingConfig config = AIWriting::config(true, sources);
  EXPECT_EQ(keychain_.calls().size(), callsBefore);
  EXPECT_TRUE(config.apiKey.empty());
  EXPECT_FALSE(config.probeLocal);
  EXPECT_TRUE(config.basicOnly);
  ASSERT_TRUE(config.localProofread);
  EXPECT_EQ(config.localProofread("\u1112\u1161\u11AB"), "[한]");  // in NFC before the engine sees it
  // The local rules depend on fixText being supplied, not on basic-only mode. The first test
  // passes empty sources and gets no local function.
  EXPECT_TRUE(AIWriting::config(false, sources).localProofread);
}

TEST_F(AIWritingTest, ProviderFieldsHoldOnlyWhatIsSet) {
  AIRequestFields fields = AIWriting::providerFields();
  // With nothing set, the key, address and model are left out rather than sent empty. The probe
  // flag is present whether true or false, as the next case shows.
  EXPECT_EQ(fields, (AIRequestFields{{"probe_local", true}}));

  storeKey("sk-test");
  Settings::setAiBaseURL("http://localhost:8080");
  Settings::setAiModel("m");
  Settings::setAiProbeLocal(false);
  EXPECT_EQ(AIWriting::providerFields(), (AIRequestFields{{"probe_local", false},
                                                          {"api_key", std::string("sk-test")},
                                                          {"base_url", std::string("http://localhost:8080")},
                                                          {"model", std::string("m")}}));

  // The key is still stored, but reading it now fails. The failure drops the field from the
  // request just as a missing key does.
  keychain_.fail(platform::FakeKeychain::Operation::read, platform::KeychainStatus::interactionNotAllowed);
  EXPECT_EQ(AIWriting::providerFields().count("api_key"), 0u);
}

TEST_F(AIWritingTest, RememberWritesTheProviderOnlyWhenItChanges) {
  struct Row {
    std::optional<std::string> stored;
    std::string provider;
    // Expected writes by the program itself. The action accounts for one, and a changed provider
    // adds the second.
    int writes;
  };
  // The second row has nothing stored, but the setting already reads as "auto", so choosing "auto"
  // writes only the action.
  const Row rows[] = {
      {"auto", "auto", 1}, {std::nullopt, "auto", 1}, {"claude_cli", "auto", 2}, {"auto", "ollama", 2}};
  for (const Row& row : rows) {
    // A fresh store for each row starts the write count at zero. The row's initial provider goes
    // in through externalSet, which ownWrites leaves out.
    store_ = std::make_shared<platform::FakeDefaults>();
    Settings::replaceDefaults(store_);
    if (row.stored)
      store_->externalSet("aiProvider", PropertyValue(*row.stored));
    AIWriting::config(false, {}).remember("shorten", row.provider);
    EXPECT_EQ(store_->ownWrites(), row.writes) << row.provider;
    EXPECT_EQ(Settings::aiAction(), "shorten");
    EXPECT_EQ(Settings::aiProvider(), row.provider);
  }
}

// Granting consent again removes the old entry and appends it, so the list holds no duplicates:
// claude, ollama, codex becomes claude, codex, ollama. Withdrawing consent that is not there
// changes nothing.
TEST_F(AIWritingTest, RememberConsentMovesTheProviderToTheEnd) {
  Settings::setAiConsentedProviders({"claude_cli", "ollama", "codex_cli"});
  AIWritingConfig config = AIWriting::config(false, {});
  config.rememberConsent("ollama", true);
  EXPECT_THAT(Settings::aiConsentedProviders(), ElementsAre("claude_cli", "codex_cli", "ollama"));
  config.rememberConsent("ollama", false);
  EXPECT_THAT(Settings::aiConsentedProviders(), ElementsAre("claude_cli", "codex_cli"));
  config.rememberConsent("ollama", false);
  EXPECT_THAT(Settings::aiConsentedProviders(), ElementsAre("claude_cli", "codex_cli"));
}

TEST_F(AIWritingTest, ProtectedTermsAreDistinctSortedAndBounded) {
  AIWritingSources sources;
  // Seven entries in the two lists give five terms. "apple" is in both, and the decomposed 한 here
  // is canonically equal to the composed one in the dictionary list. The spelling from this list
  // survives. Order is by bytes, so capitals precede small letters and the decomposed form
  // precedes 한글.
  sources.keep = {"한글", "Zeta", "apple", "\u1112\u1161\u11AB"};
  sources.dictionaryKeep = {"apple", "한", "Alpha"};
  EXPECT_THAT(AIWriting::config(false, sources).protectedTerms,
              ElementsAre("Alpha", "Zeta", "apple", "\u1112\u1161\u11AB", "한글"));

  // The 2,500 terms are added in descending order to show that sorting comes before the cut to
  // 2,000. Cutting first would keep term12499 down to term10500, and the front would be term10500.
  // Starting at 10000 gives every number five digits, so text order matches numeric order.
  std::vector<std::string> many;
  for (int index = 2499; index >= 0; --index)
    many.push_back("term" + std::to_string(10000 + index));
  std::vector<std::string> terms = AIWriting::protectedTerms(many, {});
  ASSERT_EQ(terms.size(), 2000u);
  EXPECT_EQ(terms.front(), "term10000");
  EXPECT_EQ(terms.back(), "term11999");
  EXPECT_TRUE(std::is_sorted(terms.begin(), terms.end()));
}

TEST_F(AIWritingTest, SharedClientRunsTheToolBesideTheProgram) {
  // Comparing addresses shows that both calls return one shared object, not equal copies.
  EXPECT_EQ(&AIWriting::client(), &AIWriting::client());
  EXPECT_EQ(AIWriting::client().executable(), platform::mainBundle().toolPath("gareum-ai"));
}

TEST_F(AIWritingTest, ShowOpensThePanelWithTheSettingsAndListsOfTheMoment) {
  platform::FakeMainQueue queue;
  Settings::setAiAction("casual");
  AIWritingSources sources{
      {"GitHub"}, {"API", "GitHub"}, [](std::string_view text) { return std::string(text) + "."; }};
  AIWritingTarget target;
  target.read = [] { return AISelection{u"글", "document", {0, 1}}; };
  AIWriting::show(target, true, sources);
  // This must stop the test on failure, because the next line dereferences the panel.
  ASSERT_NE(AIWritingPanel::current(), nullptr);
  ui::Node& window = AIWritingPanel::current()->window();
  EXPECT_EQ(window.text, "선택한 글 교정 · 이 기기에서 처리");
  // The keep lists arrive merged: "GitHub" is in both and appears once, after "API".
  EXPECT_EQ(ui::find(window, "ai-protected")->text, "API, GitHub");
  EXPECT_EQ(ui::find(window, "ai-action")->choice().selected, 3);
  ASSERT_TRUE(ui::click(*ui::findText(window, "로컬 교정", ui::Kind::button)));
  // The proposal is the selected text passed through the supplied fixText, which adds a full stop.
  EXPECT_EQ(ui::find(window, "ai-proposal")->text, "글.");
  ui::close(window);
  // Closing the window also clears the current panel, so the pointer must not be kept past this
  // point.
  EXPECT_EQ(AIWritingPanel::current(), nullptr);
}

TEST(AIWritingTarget, ReadsWholeSelectionsAndWritesOnlyOverTheExpectedText) {
  auto document = std::make_shared<platform::SimDocument>();
  bool gone = false;
  // The callback is asked for a client at each use, and it captures by reference. Setting gone
  // later therefore takes effect on a target that already exists.
  AIWritingTarget target = fixtures::textClientTarget(
      [&]() -> std::shared_ptr<TextClient> {
        if (gone)
          return nullptr;
        return std::make_shared<IMKClient>(document);
      },
      "client-7");
  struct Row {
    const char* name;
    std::u16string text;
    platform::Range selection;
    bool unreadable;
    // Whether read() should return a selection at all.
    bool read;
  };
  // A caret selects nothing, so it yields no selection. The limit is 65,536 UTF-16 units
  // inclusive, and one unit more is refused outright instead of being cut short.
  const Row rows[] = {
      {"a selection", u"가나다라", {1, 2}, false, true},
      {"a caret", u"가나다라", {1, 0}, false, false},
      {"65,536 units", std::u16string(65536, u'a'), {0, 65536}, false, true},
      {"65,537 units", std::u16string(65537, u'a'), {0, 65537}, false, false},
      {"a host that tells nothing", u"가나다라", {1, 2}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    document->setText(row.text, row.selection);
    document->unreadable(row.unreadable);
    std::optional<AISelection> read = target.read();
    ASSERT_EQ(read.has_value(), row.read);
    if (read) {
      // For the first row this is 나다 at location 1, length 2, under the identifier given when the
      // target was made.
      EXPECT_EQ(*read, (AISelection{row.text.substr(row.selection.location, row.selection.length),
                                    "client-7",
                                    {static_cast<std::size_t>(row.selection.location),
                                     static_cast<std::size_t>(row.selection.length)}}));
    }
  }

  document->unreadable(false);
  document->setText(u"가나다라", platform::Range{1, 2});
  const AISelection shown = *target.read();
  // The selection now covers only 나 while the text shown was 나다, so replace() must refuse.
  // Restoring the range lets the same call succeed and turns four units into three.
  document->setSelection({1, 1});
  EXPECT_FALSE(target.replace(shown, u"마"));
  document->setSelection({1, 2});
  EXPECT_TRUE(target.replace(shown, u"마"));
  EXPECT_EQ(document->text(), u"가마라");

  // Later writes check the text at the range, wherever the selection is; canonically equal is not equal.
  EXPECT_EQ(target.readRange(TextRange{1, 1}), u"마");
  // The expected text here is 마 as two separate jamo, while the document holds the single composed
  // unit. Comparison is by code units, so nothing is written.
  EXPECT_FALSE(target.replaceRange(TextRange{1, 1}, u"\u1106\u1161", u"바"));
  EXPECT_TRUE(target.replaceRange(TextRange{1, 1}, u"마", u"바사"));
  EXPECT_EQ(document->text(), u"가바사라");

  gone = true;
  EXPECT_EQ(target.read(), std::nullopt);
  EXPECT_EQ(target.readRange(TextRange{1, 1}), std::nullopt);
  // The expected text 바 really is at this range, so the refusal comes from the missing client and
  // not from a mismatch.
  EXPECT_FALSE(target.replaceRange(TextRange{1, 1}, u"바", u"마"));
  EXPECT_EQ(document->text(), u"가바사라");
}

TEST(AIWritingTexts, FlagTextInFlagOrderWithNoticesOnce) {
  const std::string check = "확인하세요: ";
  EXPECT_EQ(AIWritingClient::flagText({"length_ratio", "numbers_changed"}),
            check + "길이가 크게 달라졌습니다 · 숫자가 달라졌습니다");
  EXPECT_EQ(AIWritingClient::flagText({}), "");
  // Unknown names are dropped and matching is case-sensitive. When no flag is recognised the
  // result is empty, without the leading "확인하세요: ".
  EXPECT_EQ(AIWritingClient::flagText({"something_else", "Numbers_changed"}), "");
  EXPECT_EQ(AIWritingClient::flagText({"session_check_incomplete"}),
            check + "세션 기록 폴더가 너무 커서 기록이 남았는지 끝까지 확인하지 못했습니다");
  // The session notice is given first and twice but is printed once, after the checks. A repeated
  // check is printed as often as it occurs.
  EXPECT_EQ(AIWritingClient::flagText({"session_file_written", "negation_changed", "session_file_written",
                                       "negation_changed", "language_changed"}),
            check +
                "부정 표현(않·못·없 / not·no)이 달라졌습니다 · 부정 표현(않·못·없 / not·no)이 달라졌습니다 · "
                "언어가 "
                "바뀌었습니다 · 제공자가 ‘세션 저장 안 함’을 지키지 않고 기록 파일을 남겼습니다 — 보낸 글이 "
                "그 기록에 "
                "있을 수 있습니다. 이 제공자의 동의 철회를 권합니다");
}

TEST(AIWritingTexts, WhereAProviderProcessesTheText) {
  const std::string loopback =
      " — 127.0.0.1 주소만으로는 이 기기에서 처리하는지 확인할 수 없습니다(다른 곳으로 중계할 수 있음). "
      "원격과 같이 "
      "동의해야 보냅니다";
  // The arguments run location, kind, detail, whereas the structure takes kind before location.
  // All are strings, so a mix-up would still compile.
  auto info = [](std::string location, std::string kind, std::string detail) {
    return AIProviderInfo{"id", "L", std::move(kind), "c", std::move(location), true, std::move(detail)};
  };
  EXPECT_EQ(AIWritingClient::whereText(std::nullopt), "처리 위치: 제공자를 고르면 표시합니다");
  EXPECT_EQ(AIWritingClient::whereText(info("on_device", "local", "x")),
            "기기 내 처리 · L — 확인한 기기 내 런타임과 모델이 처리합니다");
  // The kind selects the wording for remote providers: "cli" explains that the text leaves the
  // device and omits the detail, while "remote" shows the detail in brackets, or no brackets when
  // it is empty.
  EXPECT_EQ(AIWritingClient::whereText(info("remote", "cli", "x")),
            "원격 처리 · L: 이 기기에서 실행되지만 선택한 글은 그 서비스의 서버로 갑니다 · 구독 요금 안");
  EXPECT_EQ(AIWritingClient::whereText(info("remote", "remote", "api.example.com")),
            "원격 처리 · L (api.example.com) · 내 키로 사용량 과금");
  EXPECT_EQ(AIWritingClient::whereText(info("remote", "remote", "")), "원격 처리 · L · 내 키로 사용량 과금");
  // Leading blanks are skipped and only the address is taken from the detail; the model name after
  // it is left out.
  EXPECT_EQ(AIWritingClient::whereText(info("unverified", "local", "  127.0.0.1:11434  model qwen")),
            "처리 위치 미확인 · L 127.0.0.1:11434" + loopback);
  AIProviderInfo ollama{"ollama", "Ollama (127.0.0.1 서버)", "local", "local", "unverified", false, ""};
  EXPECT_EQ(AIWritingClient::whereText(ollama), "처리 위치 미확인 · Ollama (127.0.0.1 서버)" + loopback);
  // An unknown location gets the unverified wording with its warning, and a detail of blanks adds
  // nothing after the label.
  EXPECT_EQ(AIWritingClient::whereText(info("elsewhere", "local", "   ")), "처리 위치 미확인 · L" + loopback);
  EXPECT_EQ(AIWritingClient::locationName("on_device"), "기기 내 처리");
  EXPECT_EQ(AIWritingClient::locationName("remote"), "원격 처리");
  // Names are matched exactly, so an unexpected spelling falls back to unverified and is never
  // presented as on-device.
  EXPECT_EQ(AIWritingClient::locationName("Remote"), "처리 위치 미확인");
}

}  // namespace
}  // namespace gareum::app
