// The engine side of the boundary's value encoding.
#include "boundary/wire.h"

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace gareum::boundary {
namespace {

// Each enumeration's cases sit at their positions, and their count is the one the records declare.
template <class Enumeration>
constexpr bool cases_in_order() {
  // Positions count from 1, so the first case listed must be at 1, the next at 2, and so on.
  int index = 1;
  for (Enumeration value : EnumerationInfo<Enumeration>::cases) {
    if (engine::position(value) != index++)
      return false;
  }
  return true;
}

// The order check alone would pass a list that stops short, such as positions 1 and 2 of three;
// comparing the size closes that gap at compile time.
static_assert(cases_in_order<InputMode>() &&
              std::size(EnumerationInfo<InputMode>::cases) == engine::kInputModeCases);
static_assert(cases_in_order<KeyKind>() &&
              std::size(EnumerationInfo<KeyKind>::cases) == engine::kKeyKindCases);
static_assert(cases_in_order<KeyboardKind>() &&
              std::size(EnumerationInfo<KeyboardKind>::cases) == engine::kKeyboardKindCases);
static_assert(cases_in_order<SwitchKind>() &&
              std::size(EnumerationInfo<SwitchKind>::cases) == engine::kSwitchKindCases);

}  // namespace

// Lengths cross as signed 32-bit numbers and Reader::count refuses negative ones, so anything
// above INT32_MAX has to stop here instead of wrapping.
void Writer::count(std::size_t value) {
  if (value > static_cast<std::size_t>(INT32_MAX))
    throw std::length_error("a text or sequence of " + std::to_string(value) +
                            " bytes or elements is too long to cross the boundary");
  i32(static_cast<std::int32_t>(value));
}

// An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
void Writer::bytes(std::string_view value) {
  if (value.empty())
    return;
  reserve(value.size());
  std::memcpy(data_ + length_, value.data(), value.size());
  length_ += value.size();
}

// Takes the largest of the request, twice the old capacity and 64: from 64 a request for 65 gives
// 128, one for 500 gives 500. Doubling keeps many small writes from reallocating each time.
void Writer::grow(std::size_t needed) {
  std::size_t capacity = std::max<std::size_t>({needed, capacity_ * 2, 64});
  // The result is held apart from data_ because a failed realloc leaves the old block alive, and
  // the writer must still own it when this throws.
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
  if (grown == nullptr)
    throw std::bad_alloc();
  data_ = grown;
  capacity_ = capacity;
}

// Hands the block over to the returned buffer and resets the writer, so the two never own the same
// memory. When nothing was written, any reserved block is freed and the null buffer goes out, as
// in buffer_of.
EngineBuffer Writer::release() {
  EngineBuffer buffer{capacity_, length_, data_};
  if (length_ == 0) {
    std::free(data_);
    buffer = EngineBuffer{0, 0, nullptr};
  }
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  return buffer;
}

// Every fixed-size or counted read passes through here first. After one failure all later reads
// fail too, and the position stays where it was.
bool Reader::need(std::size_t length) {
  if (failed_)
    return false;
  if (remaining() < length)
    return fail("not enough bytes remaining in buffer (" + std::to_string(remaining()) + " < " +
                std::to_string(length) + ")");
  return true;
}

bool Reader::byte(std::uint8_t& value) {
  if (!need(1))
    return false;
  value = static_cast<std::uint8_t>(bytes_[position_++]);
  return true;
}

bool Reader::u32(std::uint32_t& value) {
  if (!need(4))
    return false;
  // Most significant byte first: 00 00 01 02 gives 258. The value is cleared only once four bytes
  // are known to be there, so a failed read leaves it untouched.
  value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_++]);
  return true;
}

bool Reader::i32(std::int32_t& value) {
  std::uint32_t bits = 0;
  if (!u32(bits))
    return false;
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool Reader::u64(std::uint64_t& value) {
  if (!need(8))
    return false;
  value = 0;
  for (int i = 0; i < 8; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_++]);
  return true;
}

bool Reader::count(std::size_t& value) {
  std::int32_t signed_count = 0;
  if (!i32(signed_count))
    return false;
  // The bytes FF FF FF FF arrive as -1; without this check the cast to size_t would turn them into
  // an enormous length.
  if (signed_count < 0)
    return fail("out of range integral type conversion attempted");
  value = static_cast<std::size_t>(signed_count);
  return true;
}

// The view points into the reader's input and copies nothing, so it must not outlive those bytes.
bool Reader::bytes(std::size_t length, std::string_view& value) {
  if (!need(length))
    return false;
  value = bytes_.substr(position_, length);
  position_ += length;
  return true;
}

bool Reader::finish() {
  if (failed_)
    return false;
  if (remaining() > 0)
    return fail("junk data left in buffer after lifting (count: " + std::to_string(remaining()) + ")");
  return true;
}

// Keeps the first reason only, since later failures merely follow from it. Returns false so that
// callers can fail and return in one statement.
bool Reader::fail(std::string reason) {
  if (!failed_) {
    failed_ = true;
    reason_ = std::move(reason);
  }
  return false;
}

// The checks of a strict UTF-8 decoder: the error names how many bytes form the invalid sequence at the
// first bad index, or that the text ends inside a sequence.
std::optional<std::string> utf8_error(std::string_view bytes) {
  auto at = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    auto invalid = [&](std::size_t length) {
      return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(i);
    };
    auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(i); };
    // Zero marks a byte that cannot start a sequence: a stray continuation (80 to BF), C0 and C1,
    // which could only begin overlong forms, and F5 upwards, which lies beyond U+10FFFF.
    std::size_t width = first >= 0xC2 && first <= 0xDF   ? 2
                        : first >= 0xE0 && first <= 0xEF ? 3
                        : first >= 0xF0 && first <= 0xF4 ? 4
                                                         : 0;
    if (width == 0)
      return invalid(1);
    if (i + 1 >= bytes.size())
      return incomplete();
    unsigned char second = at(i + 1);
    // Four lead bytes narrow the range of the second: E0 and F0 to shut out overlong forms, ED to
    // shut out surrogates, F4 to stay within U+10FFFF.
    bool second_fits = first == 0xE0   ? second >= 0xA0 && second <= 0xBF
                       : first == 0xED ? second >= 0x80 && second <= 0x9F
                       : first == 0xF0 ? second >= 0x90 && second <= 0xBF
                       : first == 0xF4 ? second >= 0x80 && second <= 0x8F
                                       : continuation(second);
    if (!second_fits)
      return invalid(1);
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= bytes.size())
        return incomplete();
      // The k bytes before this one were well formed, so they are the length reported: E2 82 41 at
      // index 0 gives a sequence of 2 bytes.
      if (!continuation(at(i + k)))
        return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

void write(Writer& writer, bool value) {
  writer.byte(value ? 1 : 0);
}

void write(Writer& writer, std::uint32_t value) {
  writer.u32(value);
}

void write(Writer& writer, std::uint64_t value) {
  writer.u64(value);
}

void write(Writer& writer, const std::string& value) {
  // The count is in bytes, not characters: one Hangul syllable such as 가 counts as 3.
  writer.count(value.size());
  writer.bytes(value);
}

bool read(Reader& reader, bool& value) {
  std::uint8_t byte = 0;
  if (!reader.byte(byte))
    return false;
  if (byte > 1)
    return reader.fail("unexpected byte for Boolean");
  value = byte == 1;
  return true;
}

bool read(Reader& reader, std::uint32_t& value) {
  return reader.u32(value);
}

bool read(Reader& reader, std::uint64_t& value) {
  return reader.u64(value);
}

bool read(Reader& reader, std::string& value) {
  std::size_t length = 0;
  std::string_view bytes;
  // The length is checked against the remaining input before anything is copied, so a huge count
  // fails without allocating. `value` changes only after the text has passed the UTF-8 check.
  if (!reader.count(length) || !reader.bytes(length, bytes))
    return false;
  if (std::optional<std::string> error = utf8_error(bytes))
    return reader.fail(std::move(*error));
  value.assign(bytes);
  return true;
}

// `field` is a parenthesised triple; set beside the second macro's name, it becomes that macro's
// argument list.
#define GAREUM_BOUNDARY_WRITE_FIELD(field) GAREUM_BOUNDARY_WRITE_FIELD_ field
#define GAREUM_BOUNDARY_WRITE_FIELD_(Type, name, front)                        \
  static_assert(std::is_same_v<decltype(record.name), types::Type>,            \
                "the field " #name " differs from the interface description"); \
  write(writer, record.name);
#define GAREUM_BOUNDARY_READ_FIELD(field) GAREUM_BOUNDARY_READ_FIELD_ field
// The trailing && chains the fields, and the codec's final `true` closes the chain. Reading stops
// at the first field that fails, leaving the earlier ones already filled.
#define GAREUM_BOUNDARY_READ_FIELD_(Type, name, front) read(reader, record.name)&&
#define GAREUM_BOUNDARY_RECORD_CODEC(Name, ...)                       \
  void write(Writer& writer, const engine::Name& record) {            \
    GAREUM_EACH(GAREUM_BOUNDARY_WRITE_FIELD, __VA_ARGS__)             \
  }                                                                   \
  bool read(Reader& reader, engine::Name& record) {                   \
    return GAREUM_EACH(GAREUM_BOUNDARY_READ_FIELD, __VA_ARGS__) true; \
  }
// Writer and reader both expand from the same field list, so their order cannot drift apart.
GAREUM_ENGINE_RECORDS(GAREUM_BOUNDARY_RECORD_CODEC)

}  // namespace gareum::boundary
