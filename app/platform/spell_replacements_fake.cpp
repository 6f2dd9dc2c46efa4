// Text replacements for tests.
#include "platform/spell_replacements_fake.h"

namespace gareum::platform {

// Stands in for the installed text replacements from construction to destruction, then puts back
// the one it displaced, so nested fakes must be destroyed in reverse order. One mutex guards list,
// switch and count.
FakeSpellReplacements::FakeSpellReplacements() : replaced_(installSpellReplacements(this)) {}

FakeSpellReplacements::~FakeSpellReplacements() {
  installSpellReplacements(replaced_);
}

// The inherited sharedReplacements() comes through here too, so its reads are counted as well.
std::map<std::string, std::string> FakeSpellReplacements::userReplacements() {
  std::lock_guard lock(mutex_);
  ++reads_;
  return list_;
}

bool FakeSpellReplacements::automaticTextReplacementEnabled() {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void FakeSpellReplacements::setList(std::map<std::string, std::string> list) {
  std::lock_guard lock(mutex_);
  list_ = std::move(list);
}

void FakeSpellReplacements::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

int FakeSpellReplacements::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace gareum::platform
