// The application object: its activation policy, making it active and ending it.
#pragma once

namespace gareum::platform {

// How the application shows itself: with a Dock icon and menu bar, as an accessory without them, or
// not at all (an input method's own state).
enum class ActivationPolicy { regular, accessory, prohibited };

// Everything here runs on the main queue.
class Application {
 public:
  virtual ~Application() = default;

  // The terminal host has no Dock: the policy is only kept.
  void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }
  ActivationPolicy activationPolicy() const { return policy_; }

  // Makes the application the active one, in front of the others when `ignoringOtherApps`. The
  // terminal host is always the application in front here, so this machine's does nothing.
  virtual void activate(bool ignoringOtherApps);
  // Ends the application: the main loop returns after the task that is running.
  virtual void terminate();

 private:
  ActivationPolicy policy_ = ActivationPolicy::prohibited;
};

Application& application();
// Installs `application`, which the caller keeps alive, and returns the one it replaces; nullptr puts
// the machine's own back.
Application* installApplication(Application* application);

}  // namespace gareum::platform
