// The input-method server's delivery to the controllers.
#include "platform/input_method.h"

#include <utility>

#include "platform/fatal_error.h"

namespace gareum::platform {

std::uint64_t InputController::recognizedEvents(const std::shared_ptr<Sender>&) {
  return eventMask(EventType::keyDown);
}

bool InputController::handle(const Event*, const std::shared_ptr<Sender>&) {
  return false;
}

void InputController::activateServer(const std::shared_ptr<Sender>&) {}
void InputController::deactivateServer(const std::shared_ptr<Sender>&) {}
void InputController::commitComposition(const std::shared_ptr<Sender>&) {}
void InputController::setValue(const PropertyValue&, std::uint32_t, const std::shared_ptr<Sender>&) {}

std::shared_ptr<Menu> InputController::menu() {
  return nullptr;
}

InputMethodServer::InputMethodServer(std::string connectionName,
                                     std::string bundleIdentifier,
                                     ControllerFactory factory)
    : connection_name_(std::move(connectionName)),
      bundle_identifier_(std::move(bundleIdentifier)),
      factory_(std::move(factory)) {
  if (!factory_)
    fatalError("an input-method server needs a controller factory");
}

InputMethodServer::~InputMethodServer() = default;

GAREUM_KEY_PATH InputController& InputMethodServer::controller(const std::shared_ptr<Sender>& client) {
  auto found = controllers_.find(client.get());
  if (found != controllers_.end())
    return *found->second;
  std::unique_ptr<InputController> made = factory_(*this, client);
  if (!made)
    fatalError("the controller factory made no controller");
  return *controllers_.emplace(client.get(), std::move(made)).first->second;
}

bool InputMethodServer::connected(const Sender* client) const {
  return controllers_.count(client) != 0;
}

void InputMethodServer::focus(const std::shared_ptr<Sender>& client) {
  if (focused_ && focused_ != client) {
    std::shared_ptr<Sender> previous = std::exchange(focused_, nullptr);
    controller(previous).deactivateServer(previous);
  }
  focused_ = client;
  controller(client).activateServer(client);
}

void InputMethodServer::blur() {
  if (std::shared_ptr<Sender> previous = std::exchange(focused_, nullptr))
    controller(previous).deactivateServer(previous);
}

GAREUM_KEY_PATH bool InputMethodServer::deliver(const Event& event, const std::shared_ptr<Sender>& client) {
  InputController& target = controller(client);
  if ((target.recognizedEvents(client) & eventMask(event.type)) == 0)
    return false;
  return target.handle(&event, client);
}

void InputMethodServer::commitComposition(const std::shared_ptr<Sender>& client) {
  controller(client).commitComposition(client);
}

void InputMethodServer::selectMode(const std::string& modeID, const std::shared_ptr<Sender>& client) {
  controller(client).setValue(PropertyValue(modeID), InputController::modeTag, client);
}

std::shared_ptr<Menu> InputMethodServer::menu(const std::shared_ptr<Sender>& client) {
  return controller(client).menu();
}

void InputMethodServer::disconnect(const std::shared_ptr<Sender>& client) {
  if (focused_ == client)
    blur();
  controllers_.erase(client.get());
}

}  // namespace gareum::platform
