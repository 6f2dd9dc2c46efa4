// What the key-handling tests share: virtual time, settings, input sources and the keyboard layout in
// memory, the real engine in a temporary home, the core with a recording panel behind the controller,
// and simulated documents typed into through the input-method server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/feedback.h"
#include "input/input_controller.h"
#include "input/input_core.h"
#include "input/mode_id.h"
#include "platform/defaults_fake.h"
#include "platform/fatal_error_fake.h"
#include "platform/input_sources_fake.h"
#include "platform/keyboard_layout_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/sim_document_fake.h"
#include "platform/typing_driver_fake.h"
#include "settings/settings.h"
#include "test_support.h"

namespace gareum::app::testing {

// A panel that writes down what it was asked to show.
class RecordingFeedback final : public Feedback {
 public:
  void showCandidate(const std::string& candidate, const std::string& hint, CaretPlace) override {
    shown.push_back("candidate " + candidate + " | " + hint);
  }
  void showNotice(const std::string& text, CaretPlace, bool sticky) override {
    shown.push_back(std::string(sticky ? "sticky " : "notice ") + text);
  }
  void showMode(const std::string& text, CaretPlace) override { shown.push_back("mode " + text); }
  void showChoices(const std::vector<std::string>&, int, const std::string& title, CaretPlace) override {
    shown.push_back("choices " + title);
  }
  void hide() override { shown.push_back("hide"); }
  bool isShowing(int token) override { return token != 0 && token == showing; }

  // What was shown, hides left out.
  std::vector<std::string> visible() const {
    std::vector<std::string> seen;
    for (const std::string& entry : shown)
      if (entry != "hide")
        seen.push_back(entry);
    return seen;
  }

  std::vector<std::string> shown;
  int showing = 0;
};

// Settings in memory for the life of the test.
class SettingsInMemory {
 public:
  SettingsInMemory() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {}
  ~SettingsInMemory() { Settings::replaceDefaults(replaced_); }

 private:
  std::shared_ptr<platform::Defaults> replaced_;
};

class InputFixture : public ::testing::Test {
 protected:
  InputFixture() {
    for (InputMode mode : ModeID::all)
      sources_.install(platform::InputSource{ModeID::id(mode), std::string(ModeID::base),
                                             std::string(platform::source_type::keyboardInputMode), "Gareum",
                                             true, true, false});
    core->feedback = panel;
    KeyboardLayout::forget();
    IMKClient::lastBundle.reset();
  }
  ~InputFixture() override { KeyboardLayout::forget(); }

  // A document of another application, typed into through the same server.
  std::unique_ptr<platform::TypingDriver> open(std::optional<std::string> bundle,
                                               std::shared_ptr<platform::SimDocument>* made = nullptr) {
    auto document = std::make_shared<platform::SimDocument>(std::move(bundle), &queue);
    if (made)
      *made = document;
    return std::make_unique<platform::TypingDriver>(server, document, &queue);
  }

  platform::FakeMainQueue queue;
  platform::FakeFatalErrorReport fatal;
  SettingsInMemory settings;
  platform::FakeInputSources sources_;
  platform::FakeKeyboardLayouts layouts;
  test::TempFolder home{"gareum-input"};
  Engine engine{home.path().string(), (home / "Gareum" / "words.json").string()};
  std::shared_ptr<InputCore> core = std::make_shared<InputCore>(engine);
  std::shared_ptr<RecordingFeedback> panel = std::make_shared<RecordingFeedback>();
  LatencyMeter latency;
  platform::InputMethodServer server{
      "Gareum_Connection", std::string(ModeID::base),
      GareumInputController::factory(ControllerShell::standard(core, &latency, [] { return false; }))};
  std::shared_ptr<platform::SimDocument> document;
  std::unique_ptr<platform::TypingDriver> typing = open("com.example.editor", &document);
};

}  // namespace gareum::app::testing
