// The application object: making the application active and ending it.
#pragma once

namespace gareum::platform {

// Everything here runs on the main queue.
class Application {
 public:
  virtual ~Application() = default;

  // Makes the application the active one, in front of the others when `ignoringOtherApps`. The
  // terminal host is always the application in front here, so this machine's does nothing.
  virtual void activate(bool ignoringOtherApps);
  // Ends the application: the main loop returns after the task that is running.
  virtual void terminate();
};

Application& application();
// Installs `application`, which the caller keeps alive, and returns the one it replaces; nullptr puts
// the machine's own back.
Application* installApplication(Application* application);

}  // namespace gareum::platform
