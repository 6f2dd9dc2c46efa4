// The serve mode: the JSON-lines protocol on the standard streams, every check run in a worker.
#pragma once

#include <cstdint>
#include <string>

#include "error.h"

namespace gareum_proofread::worker {

struct ServeSettings {
  std::string dictionary;  // passed on to the worker untouched
  bool rules = false;
  std::uint64_t timeout_ms = 3000;
  std::uint64_t memory_mib = 512;
};

// Runs the server until its input ends, a shutdown frame or a frame it cannot read; fails only
// with "stdout_write_failed" or "serialization_failed".
Status serve(const ServeSettings& settings);

}  // namespace gareum_proofread::worker
