// The input-method controller the server makes for each client, the key layout translation it uses,
// and what it reaches of the application shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "input/input_core.h"
#include "input/input_menu.h"
#include "input/latency_meter.h"
#include "input/text_client.h"
#include "platform/input_method.h"
#include "platform/keyboard_layout.h"

namespace gareum::app {

// What a key produces on the current keyboard layout, as last read at an activation.
class KeyboardLayout {
 public:
  // Reads the current layout again; none when the system reports no layout data.
  static void refresh();
  // The key's characters with Shift and Caps Lock (no dead keys); none before the first refresh, without
  // layout data, or for a key the layout cannot translate.
  static std::optional<std::u16string> characters(std::uint16_t keyCode, bool shift, bool capsLock);
  // Forgets the layout read, as at launch.
  static void forget();

 private:
  static std::shared_ptr<const platform::KeyboardLayout> data_;
};

// What the controllers reach of the shell: the core, the activation and deactivation of a client,
// and the latency meter of every key.
struct ControllerShell {
  std::shared_ptr<InputCore> core;
  std::function<void(const std::shared_ptr<IMKClient>&)> activate;
  // The client may be none: the sender was no text-input client.
  std::function<void(const std::shared_ptr<IMKClient>&)> deactivate;
  LatencyMeter* latency = nullptr;
  // What the input menu's actions reach of the shell.
  MenuServices menuServices;

  // The shell's steps this controller needs on its own: an activation reads the keyboard layout again
  // and activates the client in the core with the Caps Lock state `capsLocked` reports.
  static std::shared_ptr<ControllerShell> standard(std::shared_ptr<InputCore> core,
                                                   LatencyMeter* latency,
                                                   std::function<bool()> capsLocked);
};

// Routes the platform's events and calls for one client to the shell and the core; keeps no state.
class GareumInputController final : public platform::InputController {
 public:
  // Left, right and other mouse down, key down and flags changed.
  static constexpr std::uint64_t eventMask = 0x200140A;

  GareumInputController(platform::InputMethodServer& server,
                        std::shared_ptr<platform::Sender> client,
                        std::shared_ptr<ControllerShell> shell);

  // The server's factory of controllers around `shell`.
  static platform::ControllerFactory factory(std::shared_ptr<ControllerShell> shell);

  std::uint64_t recognizedEvents(const std::shared_ptr<platform::Sender>& sender) override;
  bool handle(const platform::Event* event, const std::shared_ptr<platform::Sender>& sender) override;
  void activateServer(const std::shared_ptr<platform::Sender>& sender) override;
  void deactivateServer(const std::shared_ptr<platform::Sender>& sender) override;
  void commitComposition(const std::shared_ptr<platform::Sender>& sender) override;
  void setValue(const platform::PropertyValue& value,
                std::uint32_t tag,
                const std::shared_ptr<platform::Sender>& sender) override;
  // The input menu, built afresh for the current client.
  std::shared_ptr<platform::Menu> menu() override;

 private:
  bool keyDown(const platform::Event& event, const std::shared_ptr<IMKClient>& client);
  // The sender's wrapper for an event: the one made for an earlier event while something still holds
  // it (a wrapper keeps nothing of its own), else a new one; none unless it is a text-input client.
  std::shared_ptr<IMKClient> clientFor(const std::shared_ptr<platform::Sender>& sender);

  std::shared_ptr<ControllerShell> shell_;
  // The last wrapper made, held weakly so that it keeps no document alive, and its sender.
  std::weak_ptr<IMKClient> wrapper_;
  const platform::Sender* wrapped_ = nullptr;
};

}  // namespace gareum::app
