// A pasteboard for tests: writes recorded and refusable; the general pasteboard while it lives.
#pragma once

#include <vector>

#include "platform/pasteboard.h"

namespace gareum::platform {

class FakePasteboard final : public MemoryPasteboard {
 public:
  FakePasteboard();
  ~FakePasteboard() override;
  FakePasteboard(const FakePasteboard&) = delete;
  FakePasteboard& operator=(const FakePasteboard&) = delete;

  std::int64_t clearContents() override;
  bool setString(std::string_view text) override;

  // While set, setString() refuses and changes nothing.
  void refuseWrites(bool refuse);
  // Every text the pasteboard took, oldest first.
  std::vector<std::string> writes() const;
  int clears() const;

 private:
  Pasteboard* replaced_;
  mutable std::mutex record_mutex_;
  bool refuse_writes_ = false;
  std::vector<std::string> writes_;
  int clears_ = 0;
};

}  // namespace gareum::platform
