// The general pasteboard kept in this process, its texts handed on to a mirror when one is set.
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

class MachinePasteboard final : public MemoryPasteboard {
 public:
  bool setString(std::string_view text) override {
    if (!MemoryPasteboard::setString(text))
      return false;
    std::function<void(std::string_view)> mirror;
    {
      std::lock_guard lock(mirror_mutex_);
      mirror = mirror_;
    }
    if (mirror)
      mirror(text);
    return true;
  }

  void setMirror(std::function<void(std::string_view)> mirror) {
    std::lock_guard lock(mirror_mutex_);
    mirror_ = std::move(mirror);
  }

 private:
  std::mutex mirror_mutex_;
  std::function<void(std::string_view)> mirror_;
};

MachinePasteboard process_pasteboard;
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

void mirrorGeneralPasteboard(std::function<void(std::string_view text)> mirror) {
  process_pasteboard.setMirror(std::move(mirror));
}

bool copyToGeneralPasteboard(std::string_view text) {
  Pasteboard& pasteboard = generalPasteboard();
  pasteboard.clearContents();
  return pasteboard.setString(text);
}

}  // namespace gareum::platform
