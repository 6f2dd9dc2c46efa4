// The observable pasteboard for tests.
#include "platform/pasteboard_fake.h"

namespace gareum::platform {

FakePasteboard::FakePasteboard() : replaced_(installGeneralPasteboard(this)) {}

FakePasteboard::~FakePasteboard() {
  installGeneralPasteboard(replaced_);
}

std::int64_t FakePasteboard::clearContents() {
  {
    std::lock_guard lock(record_mutex_);
    ++clears_;
  }
  return MemoryPasteboard::clearContents();
}

bool FakePasteboard::setString(std::string_view text) {
  {
    std::lock_guard lock(record_mutex_);
    if (refuse_writes_)
      return false;
    writes_.emplace_back(text);
  }
  return MemoryPasteboard::setString(text);
}

void FakePasteboard::refuseWrites(bool refuse) {
  std::lock_guard lock(record_mutex_);
  refuse_writes_ = refuse;
}

std::vector<std::string> FakePasteboard::writes() const {
  std::lock_guard lock(record_mutex_);
  return writes_;
}

int FakePasteboard::clears() const {
  std::lock_guard lock(record_mutex_);
  return clears_;
}

}  // namespace gareum::platform
