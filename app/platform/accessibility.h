// Accessibility: the trust check, elements with their attributes (the focused element of an
// application, its parents, its selection), and announcements for screen readers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text_range.h"

namespace gareum::platform {

// Error codes of Accessibility calls, with the platform's values.
namespace ax_error {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t failure = -25200;
inline constexpr std::int32_t illegalArgument = -25201;
inline constexpr std::int32_t invalidElement = -25202;
inline constexpr std::int32_t cannotComplete = -25204;
inline constexpr std::int32_t attributeUnsupported = -25205;
inline constexpr std::int32_t notImplemented = -25208;
inline constexpr std::int32_t apiDisabled = -25211;
inline constexpr std::int32_t noValue = -25212;
}  // namespace ax_error

class AXElement;
using AXElementRef = std::shared_ptr<AXElement>;

// An address attribute ("AXURL").
struct AXURL {
  std::string text;
  bool operator==(const AXURL&) const = default;
};

// An attribute's value: a text, a Boolean, a number, a range, an element, an address or an array.
struct AXValue {
  using Storage =
      std::variant<std::string, bool, std::int64_t, double, Range, AXElementRef, AXURL, std::vector<AXValue>>;
  Storage value;

  AXValue() : value(std::string()) {}
  AXValue(const char* text) : value(std::string(text)) {}
  AXValue(std::string text) : value(std::move(text)) {}
  AXValue(bool flag) : value(flag) {}
  AXValue(int number) : value(std::int64_t{number}) {}
  AXValue(std::int64_t number) : value(number) {}
  AXValue(double number) : value(number) {}
  AXValue(Range range) : value(range) {}
  AXValue(AXElementRef element) : value(std::move(element)) {}
  AXValue(AXURL url) : value(std::move(url)) {}
  AXValue(std::vector<AXValue> array) : value(std::move(array)) {}

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

// The attribute names the input method reads and writes.
namespace ax_attribute {
inline constexpr std::string_view focusedElement = "AXFocusedUIElement";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view identifier = "AXIdentifier";
inline constexpr std::string_view roleDescription = "AXRoleDescription";
inline constexpr std::string_view description = "AXDescription";
inline constexpr std::string_view placeholder = "AXPlaceholderValue";
inline constexpr std::string_view domIdentifier = "AXDOMIdentifier";
inline constexpr std::string_view domClassList = "AXDOMClassList";
inline constexpr std::string_view parent = "AXParent";
inline constexpr std::string_view url = "AXURL";
inline constexpr std::string_view value = "AXValue";
inline constexpr std::string_view selectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view numberOfCharacters = "AXNumberOfCharacters";
inline constexpr std::string_view manualAccessibility = "AXManualAccessibility";
// Parameterized: the text of a range.
inline constexpr std::string_view stringForRange = "AXStringForRange";
}  // namespace ax_attribute

// One element of an application's interface. Calls may come from any thread.
class AXElement {
 public:
  virtual ~AXElement() = default;
  virtual std::int32_t copyAttributeValue(std::string_view attribute, AXValue& value) = 0;
  virtual std::int32_t copyParameterizedAttributeValue(std::string_view attribute,
                                                       const AXValue& parameter,
                                                       AXValue& value) = 0;
  virtual std::int32_t isAttributeSettable(std::string_view attribute, bool& settable) = 0;
  virtual std::int32_t setAttributeValue(std::string_view attribute, const AXValue& value) = 0;
  // How long a call may wait for an unresponsive application.
  virtual std::int32_t setMessagingTimeout(double seconds) = 0;
  // Whether two references denote the same interface element.
  virtual bool isEqual(const AXElement& other) const { return this == &other; }
};

// An element whose attributes a host defines: fixed values or functions that answer when asked, with
// an error code in place of any answer when a test or host wants one. Every call is counted and the
// last messaging timeout is kept.
class HostElement : public AXElement {
 public:
  using Getter = std::function<std::optional<AXValue>()>;            // none: no value
  using Setter = std::function<std::int32_t(const AXValue& value)>;  // an ax_error
  using Parameterized = std::function<std::optional<AXValue>(const AXValue& parameter)>;

  // A fixed value (settable when `settable`: a write replaces it).
  void set(std::string attribute, AXValue value, bool settable = false);
  // A value answered by `get`, written through `put` when given.
  void define(std::string attribute, Getter get, Setter put = nullptr);
  void defineParameterized(std::string attribute, Parameterized answer);
  void remove(std::string_view attribute);
  // Every call about `attribute` (reads, settable questions, writes) answers `error`; success clears it.
  void fail(std::string attribute, std::int32_t error);

  std::int32_t copyAttributeValue(std::string_view attribute, AXValue& value) override;
  std::int32_t copyParameterizedAttributeValue(std::string_view attribute,
                                               const AXValue& parameter,
                                               AXValue& value) override;
  std::int32_t isAttributeSettable(std::string_view attribute, bool& settable) override;
  std::int32_t setAttributeValue(std::string_view attribute, const AXValue& value) override;
  std::int32_t setMessagingTimeout(double seconds) override;

  int reads() const;
  int writes() const;
  std::optional<double> messagingTimeout() const;

 private:
  struct Attribute {
    Getter get;
    Setter put;
    Parameterized parameterized;
  };
  std::optional<std::int32_t> failure(std::string_view attribute) const;
  // Counts one read and copies the attribute's function `member` into `function`; the error that
  // answers instead when there is one.
  template <class Function>
  std::optional<std::int32_t> lookUp(std::string_view attribute,
                                     Function Attribute::*member,
                                     Function& function);

  mutable std::mutex mutex_;
  std::map<std::string, Attribute, std::less<>> attributes_;
  std::map<std::string, std::int32_t, std::less<>> failures_;
  int reads_ = 0;
  int writes_ = 0;
  std::optional<double> timeout_;
};

// Announcement priorities, with the platform's values.
namespace announcement_priority {
inline constexpr int low = 10;
inline constexpr int medium = 50;
inline constexpr int high = 90;
}  // namespace announcement_priority

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Whether this process may use Accessibility.
  virtual bool isProcessTrusted() = 0;
  // The element of the application with this process id; an element that answers invalidElement to
  // everything when there is no such application.
  virtual AXElementRef applicationElement(std::int32_t pid) = 0;
  // The element that stands for the whole system: its focused element is the one of the application in
  // front.
  virtual AXElementRef systemWideElement() = 0;
  // Asks screen readers to speak `text`.
  virtual void announce(const std::string& text, int priority) = 0;
  // Whether the elements of the application with this process id answer without waiting on it (they
  // live in this process), so that they can be read on the main queue.
  virtual bool answersAtOnce(std::int32_t pid) {
    (void)pid;
    return false;
  }
};

Accessibility& accessibility();
// Installs `accessibility`, which the caller keeps alive, and returns the one it replaces; nullptr puts
// the machine's own back.
Accessibility* installAccessibility(Accessibility* accessibility);

// What a host offers this machine's Accessibility: the element of its application (the terminal host's
// document) for its process id; nullptr takes it away.
void setHostApplicationElement(std::int32_t pid, AXElementRef application);

// An element that answers `error` to every call.
AXElementRef deadElement(std::int32_t error = ax_error::invalidElement);

}  // namespace gareum::platform
