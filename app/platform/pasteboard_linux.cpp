// The general pasteboard kept in this process.
#include "platform/installed.h"
#include "platform/pasteboard.h"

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
Pasteboard& machinePasteboard() {
  return process_pasteboard;
}
Installed<Pasteboard> slot(&machinePasteboard);

}  // namespace

Pasteboard& generalPasteboard() {
  return slot.get();
}

Pasteboard* installGeneralPasteboard(Pasteboard* pasteboard) {
  return slot.install(pasteboard);
}

bool copyToGeneralPasteboard(std::string_view text) {
  Pasteboard& pasteboard = generalPasteboard();
  pasteboard.clearContents();
  return pasteboard.setString(text);
}

}  // namespace gareum::platform
