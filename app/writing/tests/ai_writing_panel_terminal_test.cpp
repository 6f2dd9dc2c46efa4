// The AI writing panel as the terminal host shows it, with the keys handed on as the host does (each
// waits while the window holds it): presses while a request runs, the consent question's answer, the
// status after a reply on screen, and every control reachable and highlighted at 80×24 and 40×12.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "framework/terminal_window.h"
#include "framework/tests/terminal_screen_check.h"
#include "platform/key_codes.h"
#include "writing/ai_writing_panel.h"
#include "writing/tests/ai_writing_panel_fixture.h"

namespace gareum::app {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace fixtures;
namespace key = platform::key;

class AIWritingPanelOnTerminal : public AIWritingPanelScripted {
 protected:
  void open(Field& field, AIWritingConfig settings) {
    AIWritingPanelScripted::open(field, std::move(settings));
    overlay = std::make_unique<TerminalWindow>(
        [] {
          AIWritingPanel* shown = AIWritingPanel::current();
          return shown ? &shown->window() : nullptr;
        },
        [] {
          AIWritingPanel* shown = AIWritingPanel::current();
          return shown != nullptr && shown->running();
        });
  }

  // Keys typed: each is handed on in order, and waits, with those after it, while the window holds it.
  void type(std::initializer_list<std::uint16_t> codes) {
    for (std::uint16_t code : codes)
      waiting.push_back({platform::TerminalInput::Kind::key, code, 0, {}});
    feed();
  }
  void feed() {
    while (!waiting.empty() && overlay->isOpen() && !overlay->holds(waiting.front())) {
      platform::TerminalInput next = waiting.front();
      waiting.pop_front();
      overlay->take(next);
    }
  }
  // The queue run until `done`, the waiting keys offered again on the way, as the host's timer does.
  bool until(const std::function<bool()>& done) {
    return eventually([&] {
      feed();
      return done();
    });
  }
  // The rewrite requests the tool was started for.
  int rewrites() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tools.folder()))
      if (entry.path().filename().string().starts_with("request-") &&
          gareum::test::read_file(entry.path()).find("\"command\":\"rewrite\"") != std::string::npos)
        ++count;
    return count;
  }
  std::string focusedTitle() {
    ui::Node* focus = overlay->focused();
    return focus != nullptr ? focus->text : "";
  }
  bool highlighted(const std::string& title) {
    return overlay->screen(80, 24).find("\x1b[7m[" + title + "]") != std::string::npos ||
           overlay->screen(80, 24).find("\x1b[7m\x1b[2m[" + title + "]") != std::string::npos;
  }

  AIWritingConfig consentedTo(std::string provider) {
    AIWritingConfig settings = config();
    settings.consented = {std::move(provider)};
    return settings;
  }

  std::unique_ptr<TerminalWindow> overlay;
  std::deque<platform::TerminalInput> waiting;
};

TEST_F(AIWritingPanelOnTerminal, APressWhileTheRequestRunsCancelsItOrGoesNowhere) {
  listProviders({provider("cloud_b", "B API", "remote", true)});
  answer("rewrite",
         {{"proposal", "오늘 세 시에 만나요"}, {"provider_id", "cloud_b"}, {"location", "remote"}});
  hold("rewrite", true);
  Field field(u"오늘 3시에 만나요");
  open(field, consentedTo("cloud_b"));

  // Return presses 다듬기; the presses after it, while the request runs, go nowhere and wait for nothing.
  type({key::return_});
  ASSERT_TRUE(panel().running());
  type({key::return_, key::space, key::keypadEnter});
  EXPECT_TRUE(waiting.empty());
  EXPECT_EQ(focusedTitle(), "다듬기");
  EXPECT_TRUE(highlighted("다듬기"));
  ASSERT_TRUE(until([&] { return rewrites() == 1; }));

  // 취소 is pressed at once, with the provider still silent.
  type({key::tab});
  EXPECT_EQ(focusedTitle(), "취소");
  type({key::return_});
  ASSERT_TRUE(until([&] { return !panel().running(); }));
  EXPECT_THAT(status(), StartsWith("취소했습니다."));
  EXPECT_EQ(focusedTitle(), "다듬기");
  queue.runUntil([] { return false; }, 0.5);
  EXPECT_EQ(rewrites(), 1);

  // Two presses of 다듬기 while it runs: one request, and its result.
  type({key::return_, key::return_});
  ASSERT_TRUE(panel().running());
  type({key::space});
  hold("rewrite", false);
  ASSERT_TRUE(until([&] { return !panel().running(); }));
  feed();
  queue.runUntil([] { return false; }, 0.5);
  EXPECT_EQ(rewrites(), 2);
  EXPECT_THAT(status(), StartsWith("완료 · cloud_b"));
  EXPECT_TRUE(waiting.empty());
}

TEST_F(AIWritingPanelOnTerminal, ReturnAfterTheConsentQuestionAgreesAndSends) {
  listProviders({provider("cloud_b", "B API", "remote", true)});
  answer("rewrite",
         {{"proposal", "오늘 세 시에 만나요"}, {"provider_id", "cloud_b"}, {"location", "remote"}});
  Field field(u"오늘 3시에 만나요");
  open(field, config());
  type({key::return_});
  EXPECT_EQ(status(), "보내기 전에 동의가 필요합니다: B API · 원격 처리");
  EXPECT_EQ(focusedTitle(), "동의하고 보내기");
  EXPECT_TRUE(highlighted("동의하고 보내기"));
  EXPECT_EQ(rewrites(), 0);

  type({key::return_});
  EXPECT_THAT(consents, ElementsAre("cloud_b +"));
  ASSERT_TRUE(until([&] { return !panel().running(); }));
  EXPECT_EQ(rewrites(), 1);
  EXPECT_THAT(status(), StartsWith("완료 · cloud_b"));
  EXPECT_EQ(focusedTitle(), "다듬기");

  // Declined: the focus goes back to 다듬기.
  ASSERT_TRUE(ui::click(button("동의 철회: B API")));
  type({key::return_});
  ASSERT_EQ(focusedTitle(), "동의하고 보내기");
  type({key::tab});
  EXPECT_EQ(focusedTitle(), "보내지 않기");
  type({key::space});
  EXPECT_EQ(status(), "보내지 않았습니다.");
  EXPECT_EQ(focusedTitle(), "다듬기");
  EXPECT_EQ(rewrites(), 1);
}

TEST_F(AIWritingPanelOnTerminal, EveryControlWithSixChangesIsReachedAndShownAtEitherSize) {
  listProviders({provider("cloud_b", "B API · 아주 긴 제공자 이름으로 메뉴를 넓힙니다", "remote", true,
                          "model-with-a-rather-long-name")});
  answer("rewrite", {{"proposal", "하나는 1, 둘은 2, 셋은 3, 넷은 4, 다섯은 5, 여섯은 6이다"},
                     {"provider_id", "cloud_b"},
                     {"location", "remote"}});
  Field field(u"하나 1, 둘 2, 셋 3, 넷 4, 다섯 5, 여섯 6이다");
  open(field, consentedTo("cloud_b"));
  type({key::return_});
  ASSERT_TRUE(until([&] { return !panel().running(); }));
  ASSERT_TRUE(panel().session());
  ASSERT_EQ(panel().session()->hunks().size(), 6u);
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}})
    terminal_check::expectEveryControlHighlighted(*overlay, panel().window(), columns, rows);
}

TEST_F(AIWritingPanelOnTerminal, TheStatusAfterAReplyShowsAtEitherSizeUntilTheNextKey) {
  listProviders({provider("cloud_b", "B API", "remote", true)});
  answer("rewrite", {{"proposal", "하나는 1, 둘은 2, 셋은 3, 넷은 4, 다섯은 5, 여섯은 6이다"},
                     {"provider_id", "cloud_b"},
                     {"location", "remote"}});
  Field field(u"하나 1, 둘 2, 셋 3, 넷 4, 다섯 5, 여섯 6이다");
  open(field, consentedTo("cloud_b"));
  const std::pair<int, int> sizes[] = {{80, 24}, {40, 12}};
  // Drawn at either size, as the host's timer draws while the request runs.
  auto screens = [&] {
    std::vector<std::string> shown;
    for (auto [columns, rows] : sizes) {
      shown.push_back(overlay->screen(columns, rows));
      terminal_check::expectFits(shown.back(), columns, rows);
    }
    return shown;
  };
  screens();
  type({key::return_});
  ASSERT_TRUE(until([&] {
    screens();
    return !panel().running();
  }));
  ASSERT_EQ(panel().session()->hunks().size(), 6u);
  ASSERT_EQ(focusedTitle(), "다듬기");
  for (const std::string& shown : screens())
    EXPECT_NE(shown.find("완료 · cloud_b"), std::string::npos) << shown;
  // The next key brings the focus back.
  type({key::tab});
  for (const std::string& shown : screens())
    EXPECT_NE(terminal_check::reversedText(shown), "") << shown;
}

TEST_F(AIWritingPanelOnTerminal, TheLocalCheckWithSixChangesIsReachedAndShownAtEitherSize) {
  Field field(u"할수 있다 갈수 있다 볼수 있다 먹을수 있다 잘할수 있다 쓸수 있다");
  AIWritingConfig settings = config();
  settings.basicOnly = true;
  settings.localProofread = [](std::string_view) {
    return std::string("할 수 있다 갈 수 있다 볼 수 있다 먹을 수 있다 잘할 수 있다 쓸 수 있다");
  };
  open(field, settings);
  type({key::return_});
  ASSERT_TRUE(panel().session());
  ASSERT_EQ(panel().session()->hunks().size(), 6u);
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}})
    terminal_check::expectEveryControlHighlighted(*overlay, panel().window(), columns, rows);
}

}  // namespace
}  // namespace gareum::app
