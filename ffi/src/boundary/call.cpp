// Buffers, the fault status and the taking over of arguments on the engine side.
#include "boundary/call.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "unicode.h"

namespace gareum::boundary {

// Copies `bytes` into a malloc block that the receiver owns and gives back through free_buffer.
// Empty input allocates nothing, so a null from malloc can only mean that memory ran out.
EngineBuffer buffer_of(std::string_view bytes) {
  if (bytes.empty())
    return EngineBuffer{0, 0, nullptr};
  auto* data = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (data == nullptr)
    throw std::bad_alloc();
  std::memcpy(data, bytes.data(), bytes.size());
  return EngineBuffer{bytes.size(), bytes.size(), data};
}

void free_buffer(const EngineBuffer& buffer) noexcept {
  std::free(buffer.data);
}

void set_fault(CallStatus* status, std::string_view message) noexcept {
  if (status == nullptr)
    return;
  // The code and an empty message go in before the copy is tried, so the status is already
  // complete if buffer_of throws.
  status->code = GAREUM_CALL_FAULT;
  status->message = EngineBuffer{0, 0, nullptr};
  try {
    status->message = buffer_of(message);
  } catch (...) {
    // The fault stands without its message.
  }
}

void Arguments::malformed_argument(std::string_view name, const std::string& problem) noexcept {
  if (failed())
    return;
  try {
    failure_ = problem + " (arg '" + std::string(name) + "')";
  } catch (...) {
    // An empty text still makes failed() true, so later arguments stay unexamined and the call
    // still ends as a fault.
    failure_.emplace();
  }
}

// Overwrites failure_ without asking failed(), so callers ask first: take_bool itself,
// take_encoded through examine. Building the text may throw.
void Arguments::conversion_failed(std::string_view name, std::string_view reason) {
  failure_ = "Failed to convert arg '" + std::string(name) + "':\n" + std::string(reason);
}

void Arguments::faulted(const char* message) noexcept {
  if (failed())
    return;
  try {
    failure_ = message;
  } catch (...) {
    failure_.emplace();
  }
}

std::optional<bool> Arguments::take_bool(std::string_view name, std::uint8_t byte) noexcept {
  if (failed())
    return std::nullopt;
  if (byte > 1) {
    try {
      conversion_failed(name, "unexpected byte for Boolean");
    } catch (...) {
      failure_.emplace();
    }
    return std::nullopt;
  }
  return byte == 1;
}

std::optional<std::string> Arguments::take_text(std::string_view name, EngineBuffer buffer) noexcept {
  std::optional<std::string> text;
  // Text from outside is never trusted: ill-formed sequences become U+FFFD.
  examine(name, buffer, [&](std::string_view bytes) {
    // Both branches make an owned string, because examine frees the buffer once this returns.
    text = unicode::valid_utf8(bytes) ? std::string(bytes) : unicode::repair_utf8(bytes);
  });
  return text;
}

}  // namespace gareum::boundary
