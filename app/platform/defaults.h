// The user's defaults: one property-list domain per application, with a volatile argument layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/property_list.h"

namespace gareum::platform {

// One domain of the user's defaults. Safe to use from any thread. Reads see the volatile argument
// layer first, then the stored domain as it is now, including writes made by other processes; writes
// go to the stored domain at once.
class Defaults {
 public:
  virtual ~Defaults() = default;

  // The domain's name (the bundle identifier of its application).
  virtual std::string domain() const = 0;

  // The value in force for `key`: the argument layer's, else the stored one; none when neither has it.
  virtual std::optional<PropertyValue> object(std::string_view key) const = 0;
  // Stores `value` under `key` and tells the change observers.
  virtual void set(std::string_view key, PropertyValue value) = 0;
  // Removes the stored value of `key` (the argument layer keeps its own) and tells the observers.
  virtual void remove(std::string_view key) = 0;

  // The stored domain as a whole, without the argument layer.
  virtual PropertyDictionary persistentDomain() const = 0;

  // The argument layer: outranks the stored values for reads in this process and is never saved.
  virtual PropertyDictionary volatileArguments() const = 0;
  virtual void setVolatileArguments(PropertyDictionary arguments) = 0;

  // Calls `observer` after every change made through this object (never for other processes'
  // writes), on the thread that made it. Observers stay for the life of the object.
  virtual void observeChanges(std::function<void()> observer) = 0;
  // Calls `observer` with the keys whose stored values another process added, changed or removed,
  // once this object has seen the change: its watch sees a write soon after it, a read at once. Never
  // for changes made through this object. On the thread that saw the change, with no lock held, so the
  // observer may read the store. Observers stay for the life of the object.
  virtual void observeOutsideChanges(std::function<void(const std::vector<std::string>& keys)> observer) = 0;

  // A number that changes whenever what the reads give may have changed: a change through this object,
  // another process's write once it is seen, a new argument layer. No two domain objects ever give the
  // same number, so a value read under one number stays right while the number stays. 0: this object
  // cannot tell, and every read has to go to it.
  virtual std::uint64_t generation() const { return 0; }

  // Typed readers over object(), as the platform offers them.
  // A stored text, or the decimal text of a stored number.
  std::optional<std::string> string(std::string_view key) const;
  // An array whose every element is a text.
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
  // A stored dictionary.
  std::optional<PropertyDictionary> dictionary(std::string_view key) const;
  // Stored data.
  std::optional<Data> data(std::string_view key) const;
  // A stored number as a real number (a Boolean counts as 0 or 1); 0 when there is none.
  double real(std::string_view key) const;

 protected:
  // The value in force for `key` over the two layers.
  static std::optional<PropertyValue> layered(const PropertyDictionary& arguments,
                                              const PropertyDictionary& stored,
                                              std::string_view key);
  // A number no domain object has given before.
  static std::uint64_t freshGeneration();
};

// Another application's persistent domain, read-only; none when it does not exist.
using ForeignDomainReader = std::function<std::optional<PropertyDictionary>(std::string_view domain)>;

// The application's own domain on this machine: Library/Preferences/<domain>.plist under HOME.
std::shared_ptr<Defaults> standardDefaults(std::string_view domain);
// The persistent domain `domain` as stored on this machine, or none.
std::optional<PropertyDictionary> persistentDomain(std::string_view domain);
// The same, shared: while the file stays as it was, every call gives the very same object.
std::shared_ptr<const PropertyDictionary> sharedPersistentDomain(std::string_view domain);

}  // namespace gareum::platform
