// The application object: its end stops the main queue.
#include "platform/application.h"

#include "platform/installed.h"
#include "platform/main_queue.h"

namespace gareum::platform {
namespace {

Application& machineApplication() {
  static Application application;
  return application;
}
Installed<Application> slot(&machineApplication);

}  // namespace

void Application::activate(bool) {}

void Application::terminate() {
  mainQueue().stop();
}

Application& application() {
  return slot.get();
}

Application* installApplication(Application* application) {
  return slot.install(application);
}

}  // namespace gareum::platform
