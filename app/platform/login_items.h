// The login-item service: whether the application starts when the user logs in, and the request to
// register or unregister it.
#pragma once

#include <optional>
#include <string>

namespace gareum::platform {

// The service's own error, as the system reports it.
struct LoginItemError {
  long code = 0;
  std::string description;
  bool operator==(const LoginItemError&) const = default;
};

// The main application's login item.
class LoginItems {
 public:
  // The system's status values.
  enum Status : long { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

  virtual ~LoginItems() = default;
  // The system's status value now; values beyond the four above may come.
  virtual long status() const = 0;
  // Asks the system to start the application at login, or no longer; none on success.
  virtual std::optional<LoginItemError> registerApplication() = 0;
  virtual std::optional<LoginItemError> unregisterApplication() = 0;
  // Opens the login-items page of the system's settings.
  virtual void openSystemSettings() = 0;
};

// The service in force: the machine's own unless another was installed.
LoginItems& loginItems();
// Installs `items`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
LoginItems* installLoginItems(LoginItems* items);

}  // namespace gareum::platform
