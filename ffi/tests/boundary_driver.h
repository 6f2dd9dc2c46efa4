// Test driver for the engine boundary: buffers in and out through the C functions, call statuses, and an
// engine in a temporary home held through a handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "boundary/call.h"
#include "boundary/handle.h"
#include "boundary/wire.h"
#include "engine_driver.h"
#include "gareum/engine_abi.h"

namespace gareum::boundary::test {

// A status as a caller sets it before a call; frees the message the call left in it.
class Status {
 public:
  Status() = default;
  ~Status() { gareum_engine_buffer_free(status_.message, nullptr); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  CallStatus* get() { return &status_; }
  std::uint8_t code() const { return status_.code; }
  std::string message() const { return std::string(bytes_of(status_.message)); }

 private:
  CallStatus status_{GAREUM_CALL_SUCCESS, EngineBuffer{0, 0, nullptr}};
};

// `bytes` in a new engine buffer, through the boundary's own buffer service.
inline EngineBuffer buffer(std::string_view bytes) {
  Status status;
  EngineBuffer made = gareum_engine_buffer_from_bytes(
      ByteView{static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())},
      status.get());
  EXPECT_EQ(status.code(), 0) << status.message();
  return made;
}

// A value in its encoding, in a new engine buffer.
template <class T>
EngineBuffer encoded(const T& value) {
  return buffer(encode(value));
}

// An enumeration argument holding `index`.
inline EngineBuffer enumeration(std::int32_t index) {
  Writer writer;
  writer.i32(index);
  return buffer(writer.data());
}

// A result buffer's bytes; the buffer is freed.
inline std::string take(EngineBuffer result) {
  std::string bytes(bytes_of(result));
  Status status;
  gareum_engine_buffer_free(result, status.get());
  EXPECT_EQ(status.code(), 0) << status.message();
  return bytes;
}

// A result buffer decoded exactly to its end; the buffer is freed.
template <class T>
T decoded(EngineBuffer result) {
  std::string bytes = take(result);
  Reader reader(bytes);
  T value{};
  EXPECT_TRUE(decode(reader, value)) << reader.reason();
  return value;
}

inline bool is_empty(const EngineBuffer& result) {
  return result.capacity == 0 && result.length == 0 && result.data == nullptr;
}

// An engine object in a temporary home behind a handle holding one reference, given back at the end.
class HandleHome {
 public:
  HandleHome() {
    Status status;
    handle_ =
        gareum_engine_new(buffer(home_.home().string()), buffer(home_.store_path().string()), status.get());
    EXPECT_EQ(status.code(), 0) << status.message();
  }
  ~HandleHome() {
    if (handle_ != 0)
      gareum_engine_free(handle_, nullptr);
  }
  HandleHome(const HandleHome&) = delete;
  HandleHome& operator=(const HandleHome&) = delete;

  std::uint64_t handle() const { return handle_; }
  // One more reference, for one call.
  std::uint64_t clone() const { return gareum_engine_clone(handle_, nullptr); }
  std::uint64_t references() const { return reference_count(handle_); }
  engine::Engine& engine() const { return *engine_of(handle_); }
  const engine::test::EngineHome& home() const { return home_; }
  // Gives the held reference back now.
  void release() {
    gareum_engine_free(handle_, nullptr);
    handle_ = 0;
  }

 private:
  engine::test::EngineHome home_;
  std::uint64_t handle_ = 0;
};

}  // namespace gareum::boundary::test
