// Typing through the platform's input-method server into a simulated document with the real engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/key_codes.h"
#include "platform/sim_document_fake.h"
#include "platform/typing_driver_fake.h"
#include "platform/utf16.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

using Lines = std::vector<std::string>;

// Types with the real engine: composes with the engine's key operation and applies commit and marked text.
class EngineController final : public InputController {
 public:
  // The engine is held by reference, so it must outlive the controller. The test keeps to this by
  // declaring the engine before the server whose factory captures it.
  EngineController(InputMethodServer& server, std::shared_ptr<Sender> client, app::Engine& engine)
      : InputController(server, std::move(client)), engine_(engine) {}

  bool handle(const Event* event, const std::shared_ptr<Sender>& sender) override {
    // The cast lets the controller edit the sender as a text client. A null event or a sender of
    // another type returns false before the engine sees the key.
    auto client = std::dynamic_pointer_cast<TextInputClient>(sender);
    if (event == nullptr || client == nullptr)
      return false;
    std::string key = toUTF8(event->characters);
    // Any key code other than space and delete counts as text. For space and backspace the second
    // argument stays empty, while the third still carries the characters.
    app::KeyKind kind = event->keyCode == platform::key::space     ? app::KeyKind::space
                        : event->keyCode == platform::key::delete_ ? app::KeyKind::backspace
                                                                   : app::KeyKind::text;
    app::KeyResult result = engine_.handle(kind, kind == app::KeyKind::text ? key : "", key);
    // The commit goes in before the new marked text is set, so finished text lands ahead of the
    // syllable still being composed.
    if (!result.commit.empty())
      client->insertText(toUTF16(result.commit), Range::none());
    std::u16string marked = toUTF16(result.marked);
    // Empty marked text is still sent while the client shows a marked range, because that call
    // clears it. With nothing marked on either side the call is skipped.
    if (!marked.empty() || client->markedRange().found())
      client->setMarkedText({marked, marked.empty() ? std::nullopt : std::optional<std::int64_t>(1)},
                            {static_cast<std::int64_t>(marked.size()), 0}, Range::none());
    return result.handled;
  }

 private:
  app::Engine& engine_;
};

TEST(TypingDriver, TypesKoreanThroughTheServerWithTheRealEngine) {
  test::TempFolder home("gareum-typing");
  app::Engine engine(home.path().string(), (home / "words.json").string());
  engine.setMode(app::InputMode::korean);
  InputMethodServer server("connection", "org.gareum.inputmethod.Gareum",
                           [&](InputMethodServer& owner, std::shared_ptr<Sender> client) {
                             return std::make_unique<EngineController>(owner, std::move(client), engine);
                           });
  auto document = std::make_shared<SimDocument>();
  TypingDriver driver(server, document);
  driver.focus();
  EXPECT_EQ(driver.type("dkssud "), 7);
  EXPECT_EQ(document->textUTF8(), "안녕 ");
  std::vector<std::string> marked;
  for (const HostCall& call : document->calls())
    if (call.method == "setMarkedText")
      marked.push_back(toUTF8(call.text));
  // One entry for each of the six letters: d, k, s, s, u, d. The space adds no seventh, since the
  // commit has already ended the marked range and the engine returns no new marked text.
  EXPECT_EQ(marked, (Lines{"ㅇ", "아", "안", "안ㄴ", "안녀", "안녕"}));
}

}  // namespace
}  // namespace gareum::platform
