// An in-memory defaults domain for tests, with writes "from another process" that no observer sees.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/defaults.h"

namespace gareum::platform {

class FakeDefaults final : public Defaults {
 public:
  explicit FakeDefaults(std::string domain = "org.gareum.inputmethod.Gareum");

  std::string domain() const override;
  std::optional<PropertyValue> object(std::string_view key) const override;
  void set(std::string_view key, PropertyValue value) override;
  void remove(std::string_view key) override;
  PropertyDictionary persistentDomain() const override;
  PropertyDictionary volatileArguments() const override;
  void setVolatileArguments(PropertyDictionary arguments) override;
  void observeChanges(std::function<void()> observer) override;
  std::uint64_t generation() const override;

  // A write or removal made by another process: stored, but no observer is told.
  void externalSet(std::string_view key, PropertyValue value);
  void externalRemove(std::string_view key);
  // How many changes went through set() and remove().
  int ownWrites() const;

 private:
  void notify();

  const std::string domain_;
  mutable std::mutex mutex_;
  PropertyDictionary stored_;
  PropertyDictionary arguments_;
  std::vector<std::function<void()>> observers_;
  int own_writes_ = 0;
  std::atomic<std::uint64_t> generation_{freshGeneration()};
};

}  // namespace gareum::platform
