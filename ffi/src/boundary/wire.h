// The engine side of the boundary's value encoding: the engine's type for each interface type, and
// how records, sequences, optionals and enumerations are written and read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gareum/engine_abi.h"
#include "gareum/engine_interface.h"
#include "records.h"
#include "types.h"

namespace gareum::boundary {

// The engine's type for each type name of the interface description.
namespace types {
using Nothing = void;
using Bool = bool;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using F64 = double;
using Text = std::string;
using TextList = std::vector<std::string>;
#define GAREUM_BOUNDARY_RECORD_TYPE(Name, ...) using Name = engine::Name;
GAREUM_ENGINE_RECORDS(GAREUM_BOUNDARY_RECORD_TYPE)
#undef GAREUM_BOUNDARY_RECORD_TYPE
using SyncPeerList = std::vector<engine::SyncPeer>;
using LearnedItemList = std::vector<engine::LearnedItem>;
using SyncCandidateList = std::vector<engine::SyncCandidate>;
using OptionalBool = std::optional<bool>;
using OptionalReconversion = std::optional<engine::Reconversion>;
using OptionalUsageFix = std::optional<engine::UsageFix>;
#define GAREUM_BOUNDARY_ENUMERATION_TYPE(Name, ...) using Name = gareum::Name;
GAREUM_ENGINE_ENUMERATIONS(GAREUM_BOUNDARY_ENUMERATION_TYPE)
#undef GAREUM_BOUNDARY_ENUMERATION_TYPE
}  // namespace types

// The name and the cases, in order, of each enumeration that crosses.
template <class Enumeration>
struct EnumerationInfo;

#define GAREUM_BOUNDARY_ENUMERATION_INFO(Name, ...)        \
  template <>                                              \
  struct EnumerationInfo<gareum::Name> {                   \
    using enum gareum::Name;                               \
    static constexpr std::string_view name = #Name;        \
    static constexpr gareum::Name cases[] = {__VA_ARGS__}; \
  };
GAREUM_ENGINE_ENUMERATIONS(GAREUM_BOUNDARY_ENUMERATION_INFO)
#undef GAREUM_BOUNDARY_ENUMERATION_INFO

// Bytes of one encoded value, written straight into memory that can become an engine buffer. Integers
// are big-endian; a count or length is a signed 32-bit number.
class Writer {
 public:
  Writer() = default;
  ~Writer() { std::free(data_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void byte(std::uint8_t value) {
    reserve(1);
    data_[length_++] = value;
  }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  void u32(std::uint32_t value) {
    reserve(4);
    std::uint8_t* at = data_ + length_;  // a local pointer: the bytes may alias the members
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
    length_ += 4;
  }
  void u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value >> 32));
    u32(static_cast<std::uint32_t>(value));
  }
  // Throws std::length_error past 2,147,483,647: the call then faults.
  void count(std::size_t value);
  void bytes(std::string_view value);

  std::string_view data() const { return {reinterpret_cast<const char*>(data_), length_}; }
  // Hands the bytes over as an engine buffer; the writer is empty afterwards.
  EngineBuffer release();

 private:
  void reserve(std::size_t more) {
    if (length_ + more > capacity_)
      grow(length_ + more);
  }
  void grow(std::size_t needed);

  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

// Reads one encoded value. The first problem is kept as the reason; every read after it fails too.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool byte(std::uint8_t& value);
  bool i32(std::int32_t& value);
  bool u32(std::uint32_t& value);
  bool u64(std::uint64_t& value);
  // A signed 32-bit count that must not be negative.
  bool count(std::size_t& value);
  bool bytes(std::size_t length, std::string_view& value);
  // Succeeds only when every byte was read.
  bool finish();
  bool fail(std::string reason);

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  bool need(std::size_t length);

  std::string_view bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string reason_;
};

// Why `bytes` is not valid UTF-8, in the boundary's wording; nothing when it is.
std::optional<std::string> utf8_error(std::string_view bytes);

void write(Writer& writer, bool value);
void write(Writer& writer, std::uint32_t value);
void write(Writer& writer, std::uint64_t value);
void write(Writer& writer, const std::string& value);
bool read(Reader& reader, bool& value);
bool read(Reader& reader, std::uint32_t& value);
bool read(Reader& reader, std::uint64_t& value);
bool read(Reader& reader, std::string& value);

#define GAREUM_BOUNDARY_DECLARE_RECORD(Name, ...)         \
  void write(Writer& writer, const engine::Name& record); \
  bool read(Reader& reader, engine::Name& record);
GAREUM_ENGINE_RECORDS(GAREUM_BOUNDARY_DECLARE_RECORD)
#undef GAREUM_BOUNDARY_DECLARE_RECORD

template <class Enumeration>
requires std::is_enum_v<Enumeration>
void write(Writer& writer, Enumeration value) {
  writer.i32(engine::position(value));
}

template <class Enumeration>
requires std::is_enum_v<Enumeration>
bool read(Reader& reader, Enumeration& value) {
  using Info = EnumerationInfo<Enumeration>;
  std::int32_t index = 0;
  if (!reader.i32(index))
    return false;
  if (index < 1 || index > static_cast<std::int32_t>(std::size(Info::cases)))
    return reader.fail("Invalid " + std::string(Info::name) + " enum value: " + std::to_string(index));
  value = Info::cases[index - 1];
  return true;
}

template <class T>
void write(Writer& writer, const std::vector<T>& values) {
  writer.count(values.size());
  for (const T& value : values)
    write(writer, value);
}

template <class T>
bool read(Reader& reader, std::vector<T>& values) {
  std::size_t count = 0;
  if (!reader.count(count))
    return false;
  values.clear();
  values.reserve(std::min(count, reader.remaining()));  // a count past the bytes must not allocate
  for (std::size_t i = 0; i < count; ++i) {
    if (!read(reader, values.emplace_back()))
      return false;
  }
  return true;
}

template <class T>
void write(Writer& writer, const std::optional<T>& value) {
  writer.byte(value ? 1 : 0);
  if (value)
    write(writer, *value);
}

template <class T>
bool read(Reader& reader, std::optional<T>& value) {
  std::uint8_t tag = 0;
  if (!reader.byte(tag))
    return false;
  if (tag > 1)
    return reader.fail("unexpected tag byte for Option");
  value.reset();
  return tag == 0 || read(reader, value.emplace());
}

// The encoding of a whole value.
template <class T>
std::string encode(const T& value) {
  Writer writer;
  write(writer, value);
  return std::string(writer.data());
}

// Decodes a whole value: every byte must belong to it. The reason of a failure is in the reader.
template <class T>
bool decode(Reader& reader, T& value) {
  return read(reader, value) && reader.finish();
}

}  // namespace gareum::boundary
