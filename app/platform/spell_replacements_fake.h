// Text replacements for tests: the list and the switch set by the test, reads counted.
#pragma once

#include <mutex>

#include "platform/spell_replacements.h"

namespace gareum::platform {

class FakeSpellReplacements final : public SpellReplacements {
 public:
  FakeSpellReplacements();
  ~FakeSpellReplacements() override;
  FakeSpellReplacements(const FakeSpellReplacements&) = delete;
  FakeSpellReplacements& operator=(const FakeSpellReplacements&) = delete;

  std::map<std::string, std::string> userReplacements() override;
  bool automaticTextReplacementEnabled() override;

  void setList(std::map<std::string, std::string> list);
  void setEnabled(bool enabled);
  // How often the list was read.
  int reads() const;

 private:
  SpellReplacements* replaced_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> list_;
  bool enabled_ = true;
  int reads_ = 0;
};

}  // namespace gareum::platform
