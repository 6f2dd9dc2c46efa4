// The value codec of the engine boundary, the same on both sides: the C++ type of each interface type, how
// each crosses, buffers, UTF-8 checks, how values are written into and read from encoded bytes, and the
// records of the description with their equality and their one hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gareum/engine_abi.h"
#include "gareum/engine_interface.h"

// The C++ type of each type name of the interface description. Expanded inside a side's namespace of
// interface types, after that side's records have been named there as the description names them.
#define GAREUM_WIRE_TYPES                                   \
  using Nothing = void;                                     \
  using Bool = bool;                                        \
  using U32 = std::uint32_t;                                \
  using U64 = std::uint64_t;                                \
  using F64 = double;                                       \
  using Text = std::string;                                 \
  using TextList = std::vector<std::string>;                \
  using SyncPeerList = std::vector<SyncPeer>;               \
  using LearnedItemList = std::vector<LearnedItem>;         \
  using SyncCandidateList = std::vector<SyncCandidate>;     \
  using OptionalBool = std::optional<bool>;                 \
  using OptionalReconversion = std::optional<Reconversion>; \
  using OptionalUsageFix = std::optional<UsageFix>;

namespace gareum::wire {

// How a value of each type crosses: Booleans, u32 and f64 as plain values, a u64 (a handle) as itself,
// the rest in a buffer.
template <class T>
struct LoweredOf {
  using type = EngineBuffer;
};
template <>
struct LoweredOf<void> {
  using type = void;
};
template <>
struct LoweredOf<bool> {
  using type = std::uint8_t;
};
template <>
struct LoweredOf<std::uint32_t> {
  using type = std::uint32_t;
};
template <>
struct LoweredOf<std::uint64_t> {
  using type = std::uint64_t;
};
template <>
struct LoweredOf<double> {
  using type = double;
};
template <class T>
using Lowered = typename LoweredOf<T>::type;

// What is wrong with a buffer; nothing when it is well formed.
inline std::optional<std::string> malformed(const EngineBuffer& buffer) {
  if (buffer.length > buffer.capacity)
    return "malformed buffer: length " + std::to_string(buffer.length) + " is greater than capacity " +
           std::to_string(buffer.capacity);
  if (buffer.data == nullptr && buffer.capacity != 0)
    return "malformed buffer: no data but a capacity of " + std::to_string(buffer.capacity);
  return std::nullopt;
}

// The bytes a buffer holds; none when it has no data.
inline std::string_view bytes_of(const EngineBuffer& buffer) {
  if (buffer.data == nullptr)
    return {};
  return {reinterpret_cast<const char*>(buffer.data), static_cast<std::size_t>(buffer.length)};
}

// The first ill-formed UTF-8 sequence of a text: where it starts, how many bytes it spans (the longest
// beginning of a valid sequence, at least 1), and whether the text ends inside it.
struct Utf8Defect {
  std::size_t index;
  std::size_t length;
  bool incomplete;
};

// Judged as a strict decoder judges: no overlong forms, surrogates or code points past U+10FFFF.
inline std::optional<Utf8Defect> first_utf8_defect(std::string_view bytes) {
  auto at = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = first >= 0xC2 && first <= 0xDF   ? 2
                        : first >= 0xE0 && first <= 0xEF ? 3
                        : first >= 0xF0 && first <= 0xF4 ? 4
                                                         : 0;
    if (width == 0)
      return Utf8Defect{i, 1, false};
    if (i + 1 >= bytes.size())
      return Utf8Defect{i, 1, true};
    unsigned char second = at(i + 1);
    bool second_fits = first == 0xE0   ? second >= 0xA0 && second <= 0xBF
                       : first == 0xED ? second >= 0x80 && second <= 0x9F
                       : first == 0xF0 ? second >= 0x90 && second <= 0xBF
                       : first == 0xF4 ? second >= 0x80 && second <= 0x8F
                                       : continuation(second);
    if (!second_fits)
      return Utf8Defect{i, 1, false};
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= bytes.size())
        return Utf8Defect{i, k, true};
      if (!continuation(at(i + k)))
        return Utf8Defect{i, k, false};
    }
    i += width;
  }
  return std::nullopt;
}

// Why `bytes` is not valid UTF-8, in the boundary's wording; nothing when it is.
inline std::optional<std::string> utf8_error(std::string_view bytes) {
  std::optional<Utf8Defect> defect = first_utf8_defect(bytes);
  if (!defect)
    return std::nullopt;
  if (defect->incomplete)
    return "incomplete utf-8 byte sequence from index " + std::to_string(defect->index);
  return "invalid utf-8 sequence of " + std::to_string(defect->length) + " bytes from index " +
         std::to_string(defect->index);
}

// The text with each ill-formed sequence replaced by one U+FFFD, `first` being the first of them. Out of
// line: a well-formed text, as nearly every one is, never comes here.
[[gnu::noinline, gnu::cold]] inline std::string repaired_utf8_from(std::string_view bytes, Utf8Defect first) {
  std::optional<Utf8Defect> defect = first;
  std::string repaired;
  repaired.reserve(bytes.size() + 2);
  while (defect) {
    repaired.append(bytes.substr(0, defect->index));
    repaired.append("\xEF\xBF\xBD");
    bytes.remove_prefix(defect->index + defect->length);
    defect = first_utf8_defect(bytes);
  }
  repaired.append(bytes);
  return repaired;
}

// The text with each ill-formed sequence replaced by one U+FFFD.
inline std::string repaired_utf8(std::string_view bytes) {
  std::optional<Utf8Defect> defect = first_utf8_defect(bytes);
  if (!defect) [[likely]]
    return std::string(bytes);
  return repaired_utf8_from(bytes, *defect);
}

// Where the two sides differ. The engine writes its own texts as they are and refuses a value that is not
// exactly as encoded; the front end repairs the texts it writes and reads, and reads any byte but 0 as true.
enum class Rule { exact, repairing };

// A text or sequence longer than a count can say.
class TooLong : public std::length_error {
 public:
  explicit TooLong(std::size_t size)
      : std::length_error("a text or sequence of " + std::to_string(size) +
                          " bytes or elements is too long to cross the boundary"),
        size_(size) {}

  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
};

// Bytes of one encoded value, in memory from std::malloc. Integers are big-endian; a count or length is a
// signed 32-bit number.
template <Rule rule>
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
  // Throws TooLong past 2,147,483,647.
  void count(std::size_t value) {
    if (value > static_cast<std::size_t>(INT32_MAX))
      throw TooLong(value);
    i32(static_cast<std::int32_t>(value));
  }
  void bytes(std::string_view value) {
    if (value.empty())
      return;
    reserve(value.size());
    std::memcpy(data_ + length_, value.data(), value.size());
    length_ += value.size();
  }

  std::string_view data() const { return {reinterpret_cast<const char*>(data_), length_}; }
  // Hands the memory over as a buffer; the writer is empty afterwards. Only the engine side may pass such
  // a buffer on: the front end copies its bytes with gareum_engine_buffer_from_bytes.
  EngineBuffer release() {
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

 private:
  void reserve(std::size_t more) {
    if (length_ + more > capacity_)
      grow(length_ + more);
  }
  void grow(std::size_t needed) {
    std::size_t capacity = std::max<std::size_t>({needed, capacity_ * 2, 64});
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
    if (grown == nullptr)
      throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

// Reads one encoded value. The first problem is kept as the reason; every read after it fails too.
template <Rule rule>
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool byte(std::uint8_t& value) {
    if (!need(1))
      return false;
    value = static_cast<std::uint8_t>(bytes_[position_++]);
    return true;
  }
  bool u32(std::uint32_t& value) {
    if (!need(4))
      return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_++]);
    return true;
  }
  bool i32(std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!u32(bits))
      return false;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  // Its two halves, high first.
  bool u64(std::uint64_t& value) {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (!u32(high) || !u32(low))
      return false;
    value = (std::uint64_t{high} << 32) | low;
    return true;
  }
  // A signed 32-bit count that must not be negative.
  bool count(std::size_t& value) {
    std::int32_t signed_count = 0;
    if (!i32(signed_count))
      return false;
    if (signed_count < 0)
      return fail("out of range integral type conversion attempted");
    value = static_cast<std::size_t>(signed_count);
    return true;
  }
  bool bytes(std::size_t length, std::string_view& value) {
    if (!need(length))
      return false;
    value = bytes_.substr(position_, length);
    position_ += length;
    return true;
  }
  // Succeeds only when every byte was read.
  bool finish() {
    if (failed_)
      return false;
    if (remaining() > 0)
      return fail("junk data left in buffer after lifting (count: " + std::to_string(remaining()) + ")");
    return true;
  }
  bool fail(std::string reason) {
    if (!failed_) {
      failed_ = true;
      reason_ = std::move(reason);
    }
    return false;
  }

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  bool need(std::size_t length) { return !failed_ && (remaining() >= length || short_by(length)); }
  // Fails with the shortage; always false.
  bool short_by(std::size_t length) {
    return fail("not enough bytes remaining in buffer (" + std::to_string(remaining()) + " < " +
                std::to_string(length) + ")");
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string reason_;
};

// The name and the cases, in order, of each enumeration that crosses; each side describes its own with
// GAREUM_WIRE_ENUMERATION.
template <class Enumeration>
struct EnumerationInfo;

// Each case sits at its position counted from 0, so that it crosses as that position plus 1.
template <class Enumeration>
constexpr bool cases_in_order() {
  int index = 0;
  for (Enumeration value : EnumerationInfo<Enumeration>::cases) {
    if (static_cast<int>(value) != index++)
      return false;
  }
  return true;
}

// The fields of a record in the order of the description; each side describes its own records with
// GAREUM_WIRE_RECORD.
template <class Record>
struct Fields {
  static constexpr bool described = false;
};
template <class T>
concept DescribedRecord = Fields<T>::described;

// Each type written and read: a Boolean as one byte, a text as its length and bytes, an enumeration as
// its position from 1, a sequence as its count and elements, an optional as a tag byte and the value, a
// record as its fields in order.
template <Rule rule>
void write(Writer<rule>& writer, bool value) {
  writer.byte(value ? 1 : 0);
}

template <Rule rule>
bool read(Reader<rule>& reader, bool& value) {
  std::uint8_t byte = 0;
  if (!reader.byte(byte))
    return false;
  if constexpr (rule == Rule::exact) {
    if (byte > 1)
      return reader.fail("unexpected byte for Boolean");
  }
  value = byte != 0;
  return true;
}

// u32 and u64: their big-endian bytes.
template <class T>
concept Unsigned = std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

template <Rule rule, Unsigned Integer>
void write(Writer<rule>& writer, Integer value) {
  if constexpr (sizeof(Integer) == 4)
    writer.u32(value);
  else
    writer.u64(value);
}

template <Rule rule, Unsigned Integer>
bool read(Reader<rule>& reader, Integer& value) {
  if constexpr (sizeof(Integer) == 4)
    return reader.u32(value);
  else
    return reader.u64(value);
}

template <Rule rule>
void write(Writer<rule>& writer, const std::string& value) {
  if constexpr (rule == Rule::repairing) {
    if (first_utf8_defect(value)) {
      std::string repaired = repaired_utf8(value);
      writer.count(repaired.size());
      writer.bytes(repaired);
      return;
    }
  }
  writer.count(value.size());
  writer.bytes(value);
}

template <Rule rule>
bool read(Reader<rule>& reader, std::string& value) {
  std::size_t length = 0;
  std::string_view bytes;
  if (!reader.count(length) || !reader.bytes(length, bytes))
    return false;
  if constexpr (rule == Rule::repairing) {
    if (std::optional<Utf8Defect> defect = first_utf8_defect(bytes)) [[unlikely]]
      value = repaired_utf8_from(bytes, *defect);
    else
      value.assign(bytes);
  } else {
    if (std::optional<std::string> error = utf8_error(bytes))
      return reader.fail(std::move(*error));
    value.assign(bytes);
  }
  return true;
}

template <Rule rule, class Enumeration>
requires std::is_enum_v<Enumeration>
void write(Writer<rule>& writer, Enumeration value) {
  writer.i32(static_cast<std::int32_t>(value) + 1);
}

template <Rule rule, class Enumeration>
requires std::is_enum_v<Enumeration>
bool read(Reader<rule>& reader, Enumeration& value) {
  using Info = EnumerationInfo<Enumeration>;
  std::int32_t index = 0;
  if (!reader.i32(index))
    return false;
  if (index < 1 || index > static_cast<std::int32_t>(std::size(Info::cases)))
    return reader.fail("Invalid " + std::string(Info::name) + " enum value: " + std::to_string(index));
  value = Info::cases[index - 1];
  return true;
}

template <Rule rule, class T>
void write(Writer<rule>& writer, const std::vector<T>& values) {
  writer.count(values.size());
  for (const T& value : values)
    write(writer, value);
}

template <Rule rule, class T>
bool read(Reader<rule>& reader, std::vector<T>& values) {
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

template <Rule rule, class T>
void write(Writer<rule>& writer, const std::optional<T>& value) {
  writer.byte(value ? 1 : 0);
  if (value)
    write(writer, *value);
}

template <Rule rule, class T>
bool read(Reader<rule>& reader, std::optional<T>& value) {
  std::uint8_t tag = 0;
  if (!reader.byte(tag))
    return false;
  if (tag > 1)
    return reader.fail("unexpected tag byte for Option");
  value.reset();
  return tag == 0 || read(reader, value.emplace());
}

template <Rule rule, DescribedRecord Record>
void write(Writer<rule>& writer, const Record& record) {
  Fields<Record>::each(record, [&](const auto& field) {
    write(writer, field);
    return true;
  });
}

template <Rule rule, DescribedRecord Record>
bool read(Reader<rule>& reader, Record& record) {
  return Fields<Record>::each(record, [&](auto& field) { return read(reader, field); });
}

// The encoding of a whole value.
template <Rule rule, class T>
std::string encode(const T& value) {
  Writer<rule> writer;
  write(writer, value);
  return std::string(writer.data());
}

// Decodes a whole value: every byte must belong to it. The reason of a failure is in the reader.
template <Rule rule, class T>
bool decode(Reader<rule>& reader, T& value) {
  return read(reader, value) && reader.finish();
}

// The hash of a record over its fields in the order of the description, the same on both sides: a
// list mixes in its length first, so that ["ab"] and ["a", "b"] differ.
inline void mix_hash(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <DescribedRecord Record>
std::size_t hash_record(const Record& record);

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class T>
void hash_field(std::size_t& seed, const T& value) {
  if constexpr (IsList<T>::value) {
    mix_hash(seed, value.size());
    for (const auto& element : value)
      hash_field(seed, element);
  } else if constexpr (DescribedRecord<T>) {
    mix_hash(seed, hash_record(value));
  } else {
    mix_hash(seed, std::hash<T>{}(value));
  }
}

template <DescribedRecord Record>
std::size_t hash_record(const Record& record) {
  std::size_t seed = 0;
  Fields<Record>::each(record, [&](const auto& field) {
    hash_field(seed, field);
    return true;
  });
  return seed;
}

}  // namespace gareum::wire

// Describes the enumeration `scope::Name` with its cases in order. At global scope.
#define GAREUM_WIRE_ENUMERATION(scope, Name, ...)         \
  template <>                                             \
  struct gareum::wire::EnumerationInfo<scope::Name> {     \
    using enum scope::Name;                               \
    static constexpr std::string_view name = #Name;       \
    static constexpr scope::Name cases[] = {__VA_ARGS__}; \
  };

// Describes the record `Record` with the fields of its entry in the description, named from one column:
// FIELD is GAREUM_WIRE_ENGINE_FIELD or GAREUM_WIRE_FRONT_FIELD, and each field's type must be the one
// `types` (the side's namespace of interface types) gives its type name. At global scope.
#define GAREUM_WIRE_RECORD(Record, types, FIELD, ...)    \
  template <>                                            \
  struct gareum::wire::Fields<Record> {                  \
    static constexpr bool described = true;              \
    /* Visits each field until `visit` answers false. */ \
    template <class Same, class Visit>                   \
    static bool each(Same& record, Visit&& visit) {      \
      namespace side_types = types;                      \
      GAREUM_EACH(FIELD, __VA_ARGS__)                    \
      return true;                                       \
    }                                                    \
  };
#define GAREUM_WIRE_ENGINE_FIELD(field) GAREUM_WIRE_ENGINE_FIELD_ field
#define GAREUM_WIRE_ENGINE_FIELD_(Type, engine_field, front_field) GAREUM_WIRE_FIELD(Type, engine_field)
#define GAREUM_WIRE_FRONT_FIELD(field) GAREUM_WIRE_FRONT_FIELD_ field
#define GAREUM_WIRE_FRONT_FIELD_(Type, engine_field, front_field) GAREUM_WIRE_FIELD(Type, front_field)
#define GAREUM_WIRE_FIELD(Type, name)                                          \
  static_assert(std::is_same_v<decltype(record.name), side_types::Type>,       \
                "the field " #name " differs from the interface description"); \
  if (!visit(record.name))                                                     \
    return false;

// Defines the record `Name` of the description, with equality, inside a side's namespace that holds the
// namespace `types` naming every interface type (declare the records with GAREUM_WIRE_DECLARE_RECORD and
// name them there first). MEMBER is GAREUM_WIRE_ENGINE_MEMBER or GAREUM_WIRE_FRONT_MEMBER: the column the
// fields are named from.
#define GAREUM_WIRE_DECLARE_RECORD(Name, ...) struct Name;
#define GAREUM_WIRE_DEFINE_RECORD(MEMBER, Name, ...) \
  struct Name {                                      \
    GAREUM_EACH(MEMBER, __VA_ARGS__)                 \
    bool operator==(const Name&) const = default;    \
  };
#define GAREUM_WIRE_ENGINE_MEMBER(field) GAREUM_WIRE_ENGINE_MEMBER_ field
#define GAREUM_WIRE_ENGINE_MEMBER_(Type, engine_field, front_field) types::Type engine_field{};
#define GAREUM_WIRE_FRONT_MEMBER(field) GAREUM_WIRE_FRONT_MEMBER_ field
#define GAREUM_WIRE_FRONT_MEMBER_(Type, engine_field, front_field) types::Type front_field{};

// The std::hash of the described record `Record`: the one record hash. At global scope.
#define GAREUM_WIRE_RECORD_HASH(Record)                                                              \
  template <>                                                                                        \
  struct std::hash<Record> {                                                                         \
    std::size_t operator()(const Record& record) const { return gareum::wire::hash_record(record); } \
  };
