// The general pasteboard kept in this process.
#include "platform/pasteboard.h"
#include "platform/service_slot.h"

namespace gareum::platform {

std::int64_t MemoryPasteboard::changeCount() const {
  std::lock_guard lock(mutex_);
  return change_count_;
}

std::int64_t MemoryPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  text_.reset();
  return ++change_count_;
}

bool MemoryPasteboard::setString(std::string_view text) {
  std::lock_guard lock(mutex_);
  text_ = std::string(text);
  return true;
}

std::optional<std::string> MemoryPasteboard::string() const {
  std::lock_guard lock(mutex_);
  return text_;
}

namespace {

MemoryPasteboard process_pasteboard;
ServiceSlot<Pasteboard> slot(process_pasteboard);

}  // namespace

Pasteboard& generalPasteboard() {
  return slot.current();
}

Pasteboard* installGeneralPasteboard(Pasteboard* pasteboard) {
  return slot.install(pasteboard);
}

}  // namespace gareum::platform
