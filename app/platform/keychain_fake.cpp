// The in-memory keychain for tests.
#include "platform/keychain_fake.h"

namespace gareum::platform {

namespace {

using Key = std::pair<std::string, std::string>;

// Keeps keychain items in a map behind one mutex and serves as the installed keychain from
// construction to destruction. The read, write and remove calls each lock, then ask
// scriptedFailure(), which logs the call and hands back a failure set with fail(); they touch the
// items only when there is none. The inspecting methods return copies and are not logged.
Key keyOf(std::string_view service, std::string_view account) {
  return {std::string(service), std::string(account)};
}

}  // namespace

// Remembers the keychain it displaces, so overlapping fakes must be destroyed in reverse order.
FakeKeychain::FakeKeychain() : replaced_(installKeychain(this)) {}

FakeKeychain::~FakeKeychain() {
  installKeychain(replaced_);
}

// The caller must already hold mutex_, which cannot be locked twice by one thread. Logging comes
// before the lookup, so calls that fail are in calls() too.
std::optional<KeychainResult> FakeKeychain::scriptedFailure(Operation operation,
                                                            std::string_view service,
                                                            std::string_view account) {
  calls_.push_back(Call{operation, std::string(service), std::string(account)});
  auto failure = failures_.find(operation);
  if (failure == failures_.end())
    return std::nullopt;
  return KeychainResult{failure->second, "scripted keychain failure"};
}

KeychainRead FakeKeychain::read(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (std::optional<KeychainResult> failure = scriptedFailure(Operation::read, service, account))
    return {*failure, std::nullopt};
  auto found = items_.find(keyOf(service, account));
  if (found == items_.end())
    return {KeychainResult{KeychainStatus::itemNotFound, "no keychain item of that service and account"},
            std::nullopt};
  // The empty braces are a default result, which means success.
  return {{}, found->second.secret};
}

KeychainResult FakeKeychain::write(std::string_view service,
                                   std::string_view account,
                                   const Secret& secret,
                                   std::string_view label) {
  std::lock_guard lock(mutex_);
  if (std::optional<KeychainResult> failure = scriptedFailure(Operation::write, service, account))
    return *failure;
  items_.insert_or_assign(keyOf(service, account), Item{std::string(label), secret});
  return {};
}

KeychainResult FakeKeychain::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (std::optional<KeychainResult> failure = scriptedFailure(Operation::remove, service, account))
    return *failure;
  // erase() returns how many items went, 0 or 1 for a map.
  if (items_.erase(keyOf(service, account)) == 0)
    return {KeychainStatus::itemNotFound, "no keychain item of that service and account"};
  return {};
}

// Holds one status per operation: a second call replaces the first, and success removes it.
void FakeKeychain::fail(Operation operation, KeychainStatus status) {
  std::lock_guard lock(mutex_);
  if (status == KeychainStatus::success)
    failures_.erase(operation);
  else
    failures_.insert_or_assign(operation, status);
}

// Returns a copy, so the caller can look at it after the lock is released.
std::optional<FakeKeychain::Item> FakeKeychain::item(std::string_view service,
                                                     std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto found = items_.find(keyOf(service, account));
  return found == items_.end() ? std::nullopt : std::optional<Item>(found->second);
}

std::size_t FakeKeychain::itemCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<FakeKeychain::Call> FakeKeychain::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace gareum::platform
