// The user's keychain of generic passwords, each item known by its service and account.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gareum::platform {

// A secret text such as an API key. It is shown only through reveal(); printed or dumped it reads
// "<secret>", so that a failing check or a log line never carries it.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}

  const std::string& reveal() const { return text_; }
  bool empty() const { return text_.empty(); }
  bool operator==(const Secret&) const = default;

 private:
  std::string text_;
};

std::ostream& operator<<(std::ostream& out, const Secret& secret);

enum class KeychainStatus {
  success,
  itemNotFound,           // no item of that service and account
  interactionNotAllowed,  // the keychain cannot be used now (locked, or the user refused)
  unsafeStorage,          // the keychain's folder or file is open to others, or a link lies in the way
  corruptStorage,         // the keychain file cannot be read as a keychain
  invalidItem,            // a service, account or label the keychain cannot hold (one with U+0000)
  ioError,                // the system refused a read or a write
};

// What an operation came to. `error` says what went wrong in English, for a log line or a status
// text; it names places and reasons, never a secret.
struct KeychainResult {
  KeychainStatus status = KeychainStatus::success;
  std::string error;

  bool ok() const { return status == KeychainStatus::success; }
};

struct KeychainRead {
  KeychainResult result;
  std::optional<Secret> secret;  // set exactly when result is ok
};

// "success", "itemNotFound", …; a result as its status and error; a read as its result and "<secret>".
std::ostream& operator<<(std::ostream& out, KeychainStatus status);
std::ostream& operator<<(std::ostream& out, const KeychainResult& result);
std::ostream& operator<<(std::ostream& out, const KeychainRead& read);

// Safe to use from any thread; each operation is synchronous and complete when it returns.
class Keychain {
 public:
  virtual ~Keychain() = default;

  // The secret of the item; itemNotFound when there is none.
  virtual KeychainRead read(std::string_view service, std::string_view account) = 0;
  // Adds the item with `label`, or gives the item already there the new secret and label.
  virtual KeychainResult write(std::string_view service,
                               std::string_view account,
                               const Secret& secret,
                               std::string_view label) = 0;
  // Deletes the item; itemNotFound when there was none.
  virtual KeychainResult remove(std::string_view service, std::string_view account) = 0;
};

// The keychain in force: the user's keychain on this machine unless another was installed.
Keychain& keychain();
// Installs `keychain`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's keychain back.
Keychain* installKeychain(Keychain* keychain);

}  // namespace gareum::platform
