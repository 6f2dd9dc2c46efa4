// Host-defined Accessibility elements.
#include "platform/accessibility.h"

namespace gareum::platform {
namespace {

// Each attribute call returns the stored code and leaves its output argument untouched, so callers
// must check the code before they use `value` or `settable`.
class DeadElement final : public AXElement {
 public:
  explicit DeadElement(std::int32_t error) : error_(error) {}
  std::int32_t copyAttributeValue(std::string_view, AXValue&) override { return error_; }
  std::int32_t copyParameterizedAttributeValue(std::string_view, const AXValue&, AXValue&) override {
    return error_;
  }
  std::int32_t isAttributeSettable(std::string_view, bool&) override { return error_; }
  std::int32_t setAttributeValue(std::string_view, const AXValue&) override { return error_; }
  // Succeeds whatever error_ holds, and drops the seconds.
  std::int32_t setMessagingTimeout(double) override { return ax_error::success; }

 private:
  std::int32_t error_;
};

}  // namespace

AXElementRef deadElement(std::int32_t error) {
  return std::make_shared<DeadElement>(error);
}

// Both lambdas share one heap value, so a write through `put` shows in the next `get`. The whole
// entry is replaced: setting a settable attribute again without `settable` also takes its setter
// away.
void HostElement::set(std::string attribute, AXValue value, bool settable) {
  auto stored = std::make_shared<AXValue>(std::move(value));
  Attribute entry;
  entry.get = [stored] { return std::optional<AXValue>(*stored); };
  if (settable)
    entry.put = [stored](const AXValue& written) {
      *stored = written;
      return ax_error::success;
    };
  std::lock_guard lock(mutex_);
  attributes_[std::move(attribute)] = std::move(entry);
}

// A null `put` becomes an empty function, which is what marks the attribute as not settable.
void HostElement::define(std::string attribute, Getter get, Setter put) {
  std::lock_guard lock(mutex_);
  attributes_[std::move(attribute)] = Attribute{std::move(get), std::move(put), nullptr};
}

// Plain and parameterized attributes share one map, so this replaces a plain value of the same
// name, and an ordinary read of it then answers attributeUnsupported.
void HostElement::defineParameterized(std::string attribute, Parameterized answer) {
  std::lock_guard lock(mutex_);
  attributes_[std::move(attribute)] = Attribute{nullptr, nullptr, std::move(answer)};
}

// An error set through fail() outlives the attribute, because it is kept in failures_.
void HostElement::remove(std::string_view attribute) {
  std::lock_guard lock(mutex_);
  if (auto found = attributes_.find(attribute); found != attributes_.end())
    attributes_.erase(found);
}

// The attribute need not be defined, and its entry stays as it was, so clearing the error brings
// the old answers back.
void HostElement::fail(std::string attribute, std::int32_t error) {
  std::lock_guard lock(mutex_);
  if (error == ax_error::success)
    failures_.erase(attribute);
  else
    failures_[std::move(attribute)] = error;
}

// Takes no lock itself: callers must hold mutex_, which is not recursive, so locking again here
// would deadlock.
std::optional<std::int32_t> HostElement::failure(std::string_view attribute) const {
  auto found = failures_.find(attribute);
  if (found == failures_.end())
    return std::nullopt;
  return found->second;
}

// A scripted error wins over the attribute itself. An entry that lacks the requested function
// counts as unsupported: "AXStringForRange" defined only as parameterized gives -25205 to a plain
// read. The read is counted in either case.
template <class Function>
std::optional<std::int32_t> HostElement::lookUp(std::string_view attribute,
                                                Function Attribute::*member,
                                                Function& function) {
  std::lock_guard lock(mutex_);
  ++reads_;
  if (std::optional<std::int32_t> error = failure(attribute))
    return error;
  auto found = attributes_.find(attribute);
  if (found == attributes_.end() || !(found->second.*member))
    return ax_error::attributeUnsupported;
  // Copied out so that the caller can run it after the lock is gone, even if the entry is replaced
  // meanwhile.
  function = found->second.*member;
  return std::nullopt;
}

std::int32_t HostElement::copyAttributeValue(std::string_view attribute, AXValue& value) {
  Getter get;
  if (std::optional<std::int32_t> error = lookUp(attribute, &Attribute::get, get))
    return *error;
  // Runs without mutex_, so a getter may call back into this element. `value` is written only on
  // success.
  std::optional<AXValue> answer = get();
  if (!answer)
    return ax_error::noValue;
  value = std::move(*answer);
  return ax_error::success;
}

std::int32_t HostElement::copyParameterizedAttributeValue(std::string_view attribute,
                                                          const AXValue& parameter,
                                                          AXValue& value) {
  Parameterized answer;
  if (std::optional<std::int32_t> error = lookUp(attribute, &Attribute::parameterized, answer))
    return *error;
  std::optional<AXValue> result = answer(parameter);
  if (!result)
    return ax_error::noValue;
  value = std::move(*result);
  return ax_error::success;
}

// Counts as a read. A parameterized attribute is known but has no setter, so it answers success
// with `settable` false.
std::int32_t HostElement::isAttributeSettable(std::string_view attribute, bool& settable) {
  std::lock_guard lock(mutex_);
  ++reads_;
  if (std::optional<std::int32_t> error = failure(attribute))
    return *error;
  auto found = attributes_.find(attribute);
  if (found == attributes_.end())
    return ax_error::attributeUnsupported;
  settable = static_cast<bool>(found->second.put);
  return ax_error::success;
}

std::int32_t HostElement::setAttributeValue(std::string_view attribute, const AXValue& value) {
  Setter put;
  {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so refused writes show in writes() too.
    ++writes_;
    if (std::optional<std::int32_t> error = failure(attribute))
      return *error;
    auto found = attributes_.find(attribute);
    if (found == attributes_.end())
      return ax_error::attributeUnsupported;
    // A known attribute without a setter gives illegalArgument, an unknown one
    // attributeUnsupported.
    if (!found->second.put)
      return ax_error::illegalArgument;
    put = found->second.put;
  }
  // Called after the block has released mutex_, so the setter may use this element; its own code
  // is the result.
  return put(value);
}

// Changes neither reads_ nor writes_.
std::int32_t HostElement::setMessagingTimeout(double seconds) {
  std::lock_guard lock(mutex_);
  timeout_ = seconds;
  return ax_error::success;
}

int HostElement::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

int HostElement::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::optional<double> HostElement::messagingTimeout() const {
  std::lock_guard lock(mutex_);
  return timeout_;
}

}  // namespace gareum::platform
