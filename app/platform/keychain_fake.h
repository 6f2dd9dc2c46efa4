// A keychain for tests: items in memory, failures scripted per operation; the keychain while it lives.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/keychain.h"

namespace gareum::platform {

class FakeKeychain final : public Keychain {
 public:
  enum class Operation { read, write, remove };

  struct Item {
    std::string label;
    Secret secret;
    bool operator==(const Item&) const = default;
  };

  // One call as the keychain saw it; the secret is left out.
  struct Call {
    Operation operation;
    std::string service;
    std::string account;
    bool operator==(const Call&) const = default;
  };

  FakeKeychain();
  ~FakeKeychain() override;
  FakeKeychain(const FakeKeychain&) = delete;
  FakeKeychain& operator=(const FakeKeychain&) = delete;

  KeychainRead read(std::string_view service, std::string_view account) override;
  KeychainResult write(std::string_view service,
                       std::string_view account,
                       const Secret& secret,
                       std::string_view label) override;
  KeychainResult remove(std::string_view service, std::string_view account) override;

  // Every later call of `operation` fails with `status`, changing nothing, until cleared with success.
  void fail(Operation operation, KeychainStatus status);

  std::optional<Item> item(std::string_view service, std::string_view account) const;
  std::size_t itemCount() const;
  std::vector<Call> calls() const;

 private:
  std::optional<KeychainResult> scriptedFailure(Operation operation,
                                                std::string_view service,
                                                std::string_view account);

  Keychain* replaced_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Item, std::less<>> items_;
  std::map<Operation, KeychainStatus> failures_;
  std::vector<Call> calls_;
};

}  // namespace gareum::platform
