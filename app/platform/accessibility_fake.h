// Accessibility for tests: trust settable, scripted application elements, announcements recorded.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/accessibility.h"

namespace gareum::platform {

class FakeAccessibility final : public Accessibility {
 public:
  FakeAccessibility();
  ~FakeAccessibility() override;
  FakeAccessibility(const FakeAccessibility&) = delete;
  FakeAccessibility& operator=(const FakeAccessibility&) = delete;

  bool isProcessTrusted() override;
  AXElementRef applicationElement(std::int32_t pid) override;
  AXElementRef systemWideElement() override;
  void announce(const std::string& text, int priority) override;
  bool answersAtOnce(std::int32_t pid) override;

  void setTrusted(bool trusted);
  // Makes the elements of application `pid` answer at once, as a host in this process does.
  void setAnswersAtOnce(std::int32_t pid);
  // The element of the application `pid`, made on first use.
  std::shared_ptr<HostElement> application(std::int32_t pid);
  std::shared_ptr<HostElement> systemWide() const { return system_wide_; }

  // A text field focused in application `pid`: role, subrole and the other string attributes given,
  // a settable selection, the text as its value and through "AXStringForRange", and `parent`.
  struct Field {
    std::map<std::string, std::string> strings;  // e.g. {"AXRole", "AXTextField"}
    std::string text;
    Range selection{0, 0};
    AXElementRef parent;
  };
  std::shared_ptr<HostElement> focusField(std::int32_t pid, Field field);

  struct Announcement {
    std::string text;
    int priority;
  };
  std::vector<Announcement> announcements() const;

 private:
  Accessibility* replaced_;
  mutable std::mutex mutex_;
  bool trusted_ = true;
  std::set<std::int32_t> at_once_;
  std::map<std::int32_t, std::shared_ptr<HostElement>> applications_;
  std::shared_ptr<HostElement> system_wide_;
  std::vector<Announcement> announcements_;
};

// The text of `range` in `text` (UTF-8, ranges in UTF-16 units); none when the range lies outside.
std::optional<std::string> textInRange(const std::string& text, const AXValue& range);

}  // namespace gareum::platform
