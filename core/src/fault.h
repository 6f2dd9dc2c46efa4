// The one typed fault of the engine: corrupt embedded data.
#pragma once

#include <stdexcept>
#include <string>

namespace gareum {

// Thrown only when an embedded table cannot be read; the engine's guarded call turns it into a
// failed result, and the table that was being built stays unbuilt.
class EngineFault : public std::runtime_error {
 public:
  explicit EngineFault(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace gareum
