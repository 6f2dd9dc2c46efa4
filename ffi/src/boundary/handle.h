// The counted handle through which the front end holds the one engine object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine.h"

namespace gareum::boundary {

// What a handle points at: the engine object and the number of references held to it. Every reference
// the front end holds or passes is one count; the last release destroys both.
struct Shared {
  explicit Shared(std::shared_ptr<engine::Engine> made) : engine(std::move(made)) {}

  std::atomic<std::uint64_t> references{1};
  const std::shared_ptr<engine::Engine> engine;
};

// A new handle holding one reference. Never 0.
std::uint64_t new_handle(std::shared_ptr<engine::Engine> engine);
// Adds one reference to a live handle.
void add_reference(std::uint64_t handle);
// Drops one reference; the last one destroys the engine object now.
void release(std::uint64_t handle);

// For tests and diagnostics: the references held now, and the engine object itself.
std::uint64_t reference_count(std::uint64_t handle);
std::shared_ptr<engine::Engine> engine_of(std::uint64_t handle);

// The reference that came with one call, released when the call ends, on every path.
class Reference {
 public:
  explicit Reference(std::uint64_t handle) : handle_(handle) {}
  ~Reference() {
    if (handle_ != 0)
      release(handle_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool held() const { return handle_ != 0; }
  engine::Engine& engine() const { return *reinterpret_cast<Shared*>(handle_)->engine; }

 private:
  std::uint64_t handle_;
};

}  // namespace gareum::boundary
