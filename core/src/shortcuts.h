// Text-replacement shortcuts: a word typed as one keeps the reading it was registered in.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions.h"

namespace gareum::shortcuts {

struct Lists {
  exceptions::TextSet typed;   // ASCII letters and digits with at least one letter, lower-cased
  exceptions::TextSet hangul;  // Hangul syllables and compatibility jamo only, unchanged
  std::uint32_t version = 0;
};

// Shared between the composition and the engine; a reader-writer lock guards the sets.
class Shortcuts {
 public:
  // Registers the shortcuts that have a reading; an empty list turns the readings off. The version
  // moves only when a set changed.
  void set(const std::vector<std::string>& shortcuts);

  // true = Korean, false = as typed; none when the word hits neither set, or both.
  std::optional<bool> reading(std::string_view raw, std::string_view keys) const;
  std::uint32_t version() const;

 private:
  mutable std::shared_mutex mutex_;
  Lists lists_;
};

}  // namespace gareum::shortcuts
