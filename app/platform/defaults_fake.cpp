// The in-memory defaults domain for tests.
#include "platform/defaults_fake.h"

namespace gareum::platform {

FakeDefaults::FakeDefaults(std::string domain) : domain_(std::move(domain)) {}

std::string FakeDefaults::domain() const {
  return domain_;
}

std::optional<PropertyValue> FakeDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return layered(arguments_, stored_, key);
}

void FakeDefaults::set(std::string_view key, PropertyValue value) {
  {
    std::lock_guard lock(mutex_);
    stored_.insert_or_assign(std::string(key), std::move(value));
    // Every call counts, even one that stores an equal value.
    ++own_writes_;
    // Renewed under the same lock as the store and before notify(), so an observer that asks for
    // the generation gets the new number.
    generation_ = freshGeneration();
  }
  // Called after the lock is released: notify() takes the same non-recursive mutex, and observers
  // may read this object.
  notify();
}

void FakeDefaults::remove(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end())
      stored_.erase(found);
    // Removing an absent key still counts as a write, renews the generation and notifies.
    ++own_writes_;
    generation_ = freshGeneration();
  }
  notify();
}

PropertyDictionary FakeDefaults::persistentDomain() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

PropertyDictionary FakeDefaults::volatileArguments() const {
  std::lock_guard lock(mutex_);
  return arguments_;
}

void FakeDefaults::setVolatileArguments(PropertyDictionary arguments) {
  std::lock_guard lock(mutex_);
  arguments_ = std::move(arguments);
  // Reads may now differ, so cached values must expire, but no observer is called.
  generation_ = freshGeneration();
}

void FakeDefaults::observeChanges(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

void FakeDefaults::observeOutsideChanges(std::function<void(const std::vector<std::string>&)> observer) {
  std::lock_guard lock(mutex_);
  outside_observers_.push_back(std::move(observer));
}

void FakeDefaults::externalSet(std::string_view key, PropertyValue value) {
  {
    std::lock_guard lock(mutex_);
    auto found = stored_.find(key);
    // Compared before the insertion below, which moves value away and overwrites the old entry.
    // Only the stored layer counts: a change hidden by an argument is still told.
    const bool same = found != stored_.end() && found->second == value;
    stored_.insert_or_assign(std::string(key), std::move(value));
    generation_ = freshGeneration();
    // Writing 5 over 5 renews the generation but tells nobody; writing 6 over 5 does both.
    if (same)
      return;
  }
  tellOutside(key);
}

void FakeDefaults::externalRemove(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    auto found = stored_.find(key);
    generation_ = freshGeneration();
    // An absent key has no change to tell, though the generation was already renewed.
    if (found == stored_.end())
      return;
    stored_.erase(found);
  }
  tellOutside(key);
}

std::uint64_t FakeDefaults::generation() const {
  return generation_.load();
}

int FakeDefaults::ownWrites() const {
  std::lock_guard lock(mutex_);
  return own_writes_;
}

void FakeDefaults::notify() {
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(mutex_);
    // The list is copied so that observers run unlocked and may register others. One added during
    // this round is first called at the next change.
    observers = observers_;
  }
  for (const auto& observer : observers)
    observer();
}

void FakeDefaults::tellOutside(std::string_view key) {
  std::vector<std::function<void(const std::vector<std::string>&)>> observers;
  {
    std::lock_guard lock(mutex_);
    observers = outside_observers_;
  }
  // The observers take a list of keys, and a fake write touches one key, so the list holds just
  // that.
  const std::vector<std::string> keys{std::string(key)};
  for (const auto& observer : observers)
    observer(keys);
}

}  // namespace gareum::platform
