// The counted handle: atomic increments and decrements, and destruction at the last release.
#include "boundary/handle.h"

namespace gareum::boundary {
namespace {

Shared* shared(std::uint64_t handle) {
  return reinterpret_cast<Shared*>(handle);
}

}  // namespace

std::uint64_t new_handle(std::shared_ptr<engine::Engine> engine) {
  return reinterpret_cast<std::uint64_t>(new Shared(std::move(engine)));
}

void add_reference(std::uint64_t handle) {
  shared(handle)->references.fetch_add(1, std::memory_order_relaxed);
}

void release(std::uint64_t handle) {
  // Acquire-release, so that whatever another thread did through its reference happens before the
  // destruction.
  if (shared(handle)->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete shared(handle);
}

std::uint64_t reference_count(std::uint64_t handle) {
  return shared(handle)->references.load(std::memory_order_acquire);
}

std::shared_ptr<engine::Engine> engine_of(std::uint64_t handle) {
  return shared(handle)->engine;
}

}  // namespace gareum::boundary
