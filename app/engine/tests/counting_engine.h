// An engine class that counts the references its operations ask for: one boundary call each.
#pragma once

#include "engine/engine.h"

namespace gareum::app {

class CountingEngine : public Engine {
 public:
  using Engine::Engine;
  std::uint64_t cloneHandle() override {
    ++clones;
    return Engine::cloneHandle();
  }
  int clones = 0;
};

}  // namespace gareum::app
