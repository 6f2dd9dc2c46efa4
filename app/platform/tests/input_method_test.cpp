// The input-method server: controllers per client, focus changes and the delivery of events,
// commit requests and mode choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_method.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/sim_document_fake.h"

namespace gareum::platform {
namespace {

using Log = std::vector<std::string>;

// Records every call with the name of its client; consumes key-downs of the letter a.
class RecordingController final : public InputController {
 public:
  // The log belongs to the fixture and is held by reference, so the entries of all controllers end
  // up in one list in the order the calls came.
  RecordingController(InputMethodServer& server, std::shared_ptr<Sender> client, Log& log, std::string name)
      : InputController(server, std::move(client)), log_(log), name_(std::move(name)) {}

  std::uint64_t recognizedEvents(const std::shared_ptr<Sender>&) override {
    // keyUp is left out on purpose of this mask; the delivery test relies on the server filtering
    // by it.
    return eventMask(EventType::keyDown) | eventMask(EventType::flagsChanged) |
           eventMask(EventType::leftMouseDown);
  }
  bool handle(const Event* event, const std::shared_ptr<Sender>& sender) override {
    // Tells a text client from a plain sender by its dynamic type, which shows whether the server
    // passed on the original object.
    bool text = std::dynamic_pointer_cast<TextInputClient>(sender) != nullptr;
    log_.push_back(name_ + " handle " + std::to_string(static_cast<int>(event->type)) +
                   (text ? "" : " (no text)"));
    return event->type == EventType::keyDown && event->keyCode == key::a;
  }
  void activateServer(const std::shared_ptr<Sender>&) override { log_.push_back(name_ + " activate"); }
  void deactivateServer(const std::shared_ptr<Sender>&) override { log_.push_back(name_ + " deactivate"); }
  void commitComposition(const std::shared_ptr<Sender>&) override { log_.push_back(name_ + " commit"); }
  void setValue(const PropertyValue& value, std::uint32_t tag, const std::shared_ptr<Sender>&) override {
    // get gives null when the value is not a string, and the log then shows "?".
    const std::string* text = value.get<std::string>();
    log_.push_back(name_ + " value " + std::to_string(tag) + " " + (text ? *text : "?"));
  }

 private:
  Log& log_;
  std::string name_;
};

class InputMethodServerTest : public ::testing::Test {
 protected:
  // The factory reads first_ and log_, which are declared after server_, so it may run only once
  // the fixture is complete. The tests reach it through a client's first focus or first event.
  InputMethodServer server_{"org.gareum.inputmethod.Gareum_Connection", "org.gareum.inputmethod.Gareum",
                            [this](InputMethodServer& server, std::shared_ptr<Sender> client) {
                              std::string name = client.get() == first_.get() ? "first" : "second";
                              log_.push_back("made " + name);
                              return std::make_unique<RecordingController>(server, std::move(client), log_,
                                                                           name);
                            }};
  Log log_;
  std::shared_ptr<SimDocument> first_ = std::make_shared<SimDocument>();
  // A bare Sender, not a text client, so its events are logged with "(no text)".
  std::shared_ptr<Sender> second_ = std::make_shared<Sender>();
  const KeyboardLayout& us_ = KeyboardLayout::usANSI();
};

TEST_F(InputMethodServerTest, OneControllerPerClientAndFocusMovesActivation) {
  server_.focus(first_);
  // Focusing the same client again activates it again, without a deactivation between and without
  // a second controller. Moving to another client deactivates the old one before the new
  // controller is made.
  server_.focus(first_);
  server_.focus(second_);
  server_.blur();
  // With nothing in focus a second blur does nothing, so the log ends with a single deactivation.
  server_.blur();
  EXPECT_EQ(log_, (Log{"made first", "first activate", "first activate", "first deactivate", "made second",
                       "second activate", "second deactivate"}));
  EXPECT_EQ(server_.focusedClient(), nullptr);
  // Losing focus does not end the connection: the first client keeps its controller until it
  // disconnects.
  EXPECT_TRUE(server_.connected(first_.get()));
  EXPECT_EQ(server_.controller(first_).client(), first_);
}

TEST_F(InputMethodServerTest, DeliversOnlyRecognizedEventsAndPassesSendersAsTheyAre) {
  server_.focus(first_);
  EXPECT_TRUE(server_.deliver(keyDownEvent(us_, key::a, 0, 1), first_));
  EXPECT_FALSE(server_.deliver(keyDownEvent(us_, key::s, 0, 1), first_));
  // Built from a key-down with only the type changed. The type is not in the controller's mask, so
  // deliver returns false and the log gets no entry.
  Event keyUp = keyDownEvent(us_, key::a, 0, 1);
  keyUp.type = EventType::keyUp;
  EXPECT_FALSE(server_.deliver(keyUp, first_));
  Event mouse;
  mouse.type = EventType::leftMouseDown;
  // This client never had focus. Delivering to it still makes its controller, but does not
  // activate it.
  EXPECT_FALSE(server_.deliver(mouse, second_));
  server_.commitComposition(first_);
  server_.selectMode("org.gareum.inputmethod.Gareum.Korean", first_);
  // "handle 10" appears twice because both the a and the s key-down reach the controller; only the
  // a is consumed. The release of a is missing.
  EXPECT_EQ(log_, (Log{"made first", "first activate", "first handle 10", "first handle 10", "made second",
                       "second handle 1 (no text)", "first commit",
                       "first value 1768778093 org.gareum.inputmethod.Gareum.Korean"}));
}

TEST_F(InputMethodServerTest, DisconnectBlursAndDropsTheController) {
  server_.focus(first_);
  // Disconnecting the focused client deactivates it first and then drops its controller. The later
  // focus therefore logs "made first" a second time.
  server_.disconnect(first_);
  EXPECT_FALSE(server_.connected(first_.get()));
  EXPECT_EQ(server_.focusedClient(), nullptr);
  server_.focus(first_);
  EXPECT_EQ(log_, (Log{"made first", "first activate", "first deactivate", "made first", "first activate"}));
}

}  // namespace
}  // namespace gareum::platform
