// Scripted Accessibility.
#include "platform/accessibility_fake.h"

#include "platform/fake_log.h"
#include "platform/utf16.h"

namespace gareum::platform {

// Offsets count UTF-16 units, not bytes: "한a" is four bytes but two units, so location 1 with
// length 1 gives "a", and an end of 3 gives none.
std::optional<std::string> textInRange(const std::string& text, const AXValue& range) {
  const Range* wanted = range.get<Range>();
  std::u16string units = toUTF16(text);
  // The null test must come first, as the later ones dereference `wanted`. Negative numbers are
  // refused before the casts below, which would turn them into huge sizes.
  if (wanted == nullptr || !wanted->found() || wanted->location < 0 || wanted->length < 0 ||
      wanted->end() > static_cast<std::int64_t>(units.size()))
    return std::nullopt;
  return toUTF8(
      units.substr(static_cast<std::size_t>(wanted->location), static_cast<std::size_t>(wanted->length)));
}

FakeAccessibility::FakeAccessibility()
    : replaced_(installAccessibility(this)), system_wide_(std::make_shared<HostElement>()) {}

// Puts back what the constructor replaced, so nested fakes must be destroyed in reverse order of
// creation.
FakeAccessibility::~FakeAccessibility() {
  installAccessibility(replaced_);
}

bool FakeAccessibility::isProcessTrusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

// An unknown pid gets a fresh, empty element, not one that answers invalidElement.
AXElementRef FakeAccessibility::applicationElement(std::int32_t pid) {
  return application(pid);
}

// Needs no lock, since the pointer is set at construction and not reassigned.
AXElementRef FakeAccessibility::systemWideElement() {
  return system_wide_;
}

void FakeAccessibility::announce(const std::string& text, int priority) {
  std::lock_guard lock(mutex_);
  record(announcements_, Announcement{text, priority});
}

bool FakeAccessibility::answersAtOnce(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  return at_once_.count(pid) > 0;
}

void FakeAccessibility::setAnswersAtOnce(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  at_once_.insert(pid);
}

void FakeAccessibility::setTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

// The lock spans lookup and creation, so threads asking for the same new pid get one shared
// element.
std::shared_ptr<HostElement> FakeAccessibility::application(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<HostElement>& element = applications_[pid];
  if (!element)
    element = std::make_shared<HostElement>();
  return element;
}

// The given strings go in first, so an "AXValue" among them is overwritten by `text`. Only the
// selection is settable; writing another attribute defined here gives illegalArgument.
std::shared_ptr<HostElement> FakeAccessibility::focusField(std::int32_t pid, Field field) {
  auto element = std::make_shared<HostElement>();
  for (auto& [name, value] : field.strings)
    element->set(name, AXValue(value));
  // A copy of its own for the range lambda: setting "AXValue" on the element later does not change
  // what "AXStringForRange" answers.
  auto text = std::make_shared<std::string>(field.text);
  element->set(std::string(ax_attribute::value), AXValue(field.text));
  element->set(std::string(ax_attribute::selectedTextRange), AXValue(field.selection), true);
  element->defineParameterized(std::string(ax_attribute::stringForRange),
                               [text](const AXValue& range) -> std::optional<AXValue> {
                                 std::optional<std::string> part = textInRange(*text, range);
                                 if (!part)
                                   return std::nullopt;
                                 return AXValue(*part);
                               });
  if (field.parent)
    element->set(std::string(ax_attribute::parent), AXValue(field.parent));
  // Done last, so the element is complete before it can be reached. application() takes mutex_, so
  // this method must not hold it.
  application(pid)->set(std::string(ax_attribute::focusedElement), AXValue(AXElementRef(element)));
  // The latest call wins system-wide, while other applications keep their own focused element.
  system_wide_->set(std::string(ax_attribute::focusedElement), AXValue(AXElementRef(element)));
  return element;
}

std::vector<FakeAccessibility::Announcement> FakeAccessibility::announcements() const {
  std::lock_guard lock(mutex_);
  return announcements_;
}

}  // namespace gareum::platform
