// An in-memory defaults domain for tests, with writes "from another process" that only the observers of
// outside changes hear of.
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
  void observeOutsideChanges(std::function<void(const std::vector<std::string>& keys)> observer) override;
  std::uint64_t generation() const override;

  // A write or removal made by another process: stored, and told to the observers of outside changes
  // (at once, on the calling thread) when it changed the value; the observers of own changes hear
  // nothing.
  void externalSet(std::string_view key, PropertyValue value);
  void externalRemove(std::string_view key);
  // How many changes went through set() and remove().
  int ownWrites() const;

 private:
  void notify();
  void tellOutside(std::string_view key);

  const std::string domain_;
  mutable std::mutex mutex_;
  PropertyDictionary stored_;
  PropertyDictionary arguments_;
  std::vector<std::function<void()>> observers_;
  std::vector<std::function<void(const std::vector<std::string>&)>> outside_observers_;
  int own_writes_ = 0;
  std::atomic<std::uint64_t> generation_{freshGeneration()};
};

}  // namespace gareum::platform
