// The front end's side of one engine call: compatibility, status, arguments and results.
#include "engine_call.h"

#include <climits>

#include "gareum/engine_contract.h"

namespace gareum::app::call {
namespace {

// The cases of each hand-written enumeration sit where the interface description puts them.
template <class Enumeration>
constexpr bool casesInOrder() {
  // Compares each case's numeric value with its position in the list. Arguments are sent by value
  // and results are looked up by position, so a mismatch would silently swap cases.
  int index = 0;
  for (Enumeration value : EnumerationInfo<Enumeration>::cases) {
    if (static_cast<int>(value) != index++)
      return false;
  }
  return true;
}
// Checked at compile time, so reordering one of these enumerations without its interface list
// breaks the build and not the typing.
static_assert(casesInOrder<InputMode>() && casesInOrder<KeyKind>() && casesInOrder<KeyboardKind>() &&
              casesInOrder<SwitchKind>());

// One function's checksum as this front end was built and the engine's function that answers it.
struct ExpectedChecksum {
  // The name serves only the error message. The answer is a function pointer, so the engine is not
  // asked until the check runs.
  const char* function;
  std::uint16_t (*answer)();
  std::uint16_t checksum;
};

// Each of the three macros yields one table entry ending in a comma, which lets the lists below be
// joined without separators.
#define GAREUM_APP_EXPECT_CONSTRUCTOR(name, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name, GAREUM_CONSTRUCTOR_CHECKSUM(name, __VA_ARGS__)},
#define GAREUM_APP_EXPECT_FUNCTION(name, front, Result, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name,   \
   GAREUM_FUNCTION_CHECKSUM(name, front, Result, __VA_ARGS__)},
#define GAREUM_APP_EXPECT_OPERATION(name, front, Result, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name,    \
   GAREUM_OPERATION_CHECKSUM(name, front, Result, __VA_ARGS__)},

// Built from the same lists that define the interface, so a new function is checked as soon as it
// is listed there.
const ExpectedChecksum kExpected[] = {GAREUM_ENGINE_CONSTRUCTOR(GAREUM_APP_EXPECT_CONSTRUCTOR)
                                          GAREUM_ENGINE_FUNCTIONS(GAREUM_APP_EXPECT_FUNCTION)
                                              GAREUM_ENGINE_OPERATIONS(GAREUM_APP_EXPECT_OPERATION)};

std::string checkCompatibility() {
  // The version is compared first, so a library built to another contract gets that broader
  // message and not a checksum mismatch for one function.
  std::uint32_t version = gareum_engine_contract_version();
  if (version != GAREUM_ENGINE_CONTRACT_VERSION)
    return "Engine contract version mismatch: this front end was built for version " +
           std::to_string(GAREUM_ENGINE_CONTRACT_VERSION) + " and the engine library answers " +
           std::to_string(version) + "; clean and rebuild the project";
  // Stops at the first mismatch and names that function. An empty string means that version and
  // checksums agree.
  for (const ExpectedChecksum& expected : kExpected) {
    if (expected.answer() != expected.checksum)
      return std::string("Engine interface checksum mismatch for ") + expected.function +
             "; clean and rebuild the project";
  }
  return "";
}

// The decoder behind every text: one ill-formed sequence is replaced by one U+FFFD, as many bytes as
// form its longest valid beginning.
std::size_t validPrefix(std::string_view bytes, std::size_t& invalid_length) {
  // Returns the offset of the first ill-formed sequence and puts its length in invalid_length.
  // When the whole text is valid, it returns the size and a length of 0, which callers use as the
  // test for validity. The cast to unsigned keeps bytes above 7F from comparing as negative.
  auto at = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    // Width 0 marks bytes that cannot start a sequence: stray continuation bytes 80 to BF, C0 and
    // C1, which could only begin overlong forms, and F5 upwards, which would pass U+10FFFF.
    std::size_t width = first >= 0xC2 && first <= 0xDF   ? 2
                        : first >= 0xE0 && first <= 0xEF ? 3
                        : first >= 0xF0 && first <= 0xF4 ? 4
                                                         : 0;
    // If the second byte is missing or does not fit, the first byte alone is replaced, and
    // scanning resumes at the second, which may be a valid character itself.
    invalid_length = 1;
    if (width == 0 || i + 1 >= bytes.size())
      return i;
    unsigned char second = at(i + 1);
    // Four first bytes narrow the range of the second. E0 and F0 exclude overlong forms, ED
    // excludes the surrogates U+D800 to U+DFFF, and F4 excludes values above U+10FFFF.
    bool second_fits = first == 0xE0   ? second >= 0xA0 && second <= 0xBF
                       : first == 0xED ? second >= 0x80 && second <= 0x9F
                       : first == 0xF0 ? second >= 0x90 && second <= 0xBF
                       : first == 0xF4 ? second >= 0x80 && second <= 0x8F
                                       : continuation(second);
    if (!second_fits)
      return i;
    // Here k bytes have already proved valid, so that many count as one defect. For F0 9F 98 41
    // the check fails at k = 3: three bytes become one U+FFFD and the A is kept.
    for (std::size_t k = 2; k < width; ++k) {
      invalid_length = k;
      if (i + k >= bytes.size() || !continuation(at(i + k)))
        return i;
    }
    i += width;
  }
  invalid_length = 0;
  return i;
}

// The boundary carries lengths as signed 32-bit numbers, so a longer argument has to stop here
// before the cast would change its value. The engine makes the buffer from the bytes in view,
// which must stay alive until this call returns.
EngineBuffer bufferFromBytes(std::string_view bytes, const std::source_location& place) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    platform::fatalError(
        "an argument of " + std::to_string(bytes.size()) + " bytes is too long to cross the engine boundary",
        place);
  CallStatus status = freshStatus();
  EngineBuffer buffer = gareum_engine_buffer_from_bytes(
      ByteView{static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())},
      &status);
  checkStatus(status, place);
  return buffer;
}

// Writes the highest byte first, the order in which Reader::u32 puts them back together. The value
// 258 becomes 00 00 01 02.
void appendU32(std::string& bytes, std::uint32_t value) {
  const char big_endian[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                              static_cast<char>(value >> 8), static_cast<char>(value)};
  bytes.append(big_endian, 4);
}

// The limit matches Reader::count, which refuses a count whose top bit is set.
void appendCount(std::string& bytes, std::size_t count, const std::source_location& place) {
  if (count > static_cast<std::size_t>(INT32_MAX))
    platform::fatalError("a list or text of " + std::to_string(count) +
                             " elements or bytes is too long to cross the engine boundary",
                         place);
  appendU32(bytes, static_cast<std::uint32_t>(count));
}

template <class Enumeration>
EngineBuffer lowerEnumeration(Enumeration value, const std::source_location& place) {
  std::string bytes;
  // Cases are numbered from 1 on the wire, so the first case, with value 0, is sent as 00 00 00
  // 01. The reader of enumerations subtracts the 1 again.
  appendU32(bytes, static_cast<std::uint32_t>(value) + 1);
  return bufferFromBytes(bytes, place);
}

}  // namespace

const std::string& incompatibility() {
  // A local static is initialized once even when several threads arrive together, and the returned
  // reference stays valid for later callers.
  static const std::string found = checkCompatibility();
  return found;
}

void ensureCompatible(const std::source_location& place) {
  // The result of the check is cached but tested on each call, so a mismatch is reported again for
  // every caller.
  const std::string& problem = incompatibility();
  if (!problem.empty())
    platform::fatalError(problem, place);
}

void checkStatus(CallStatus& status, const std::source_location& place) {
  if (status.code == GAREUM_CALL_SUCCESS)
    return;
  // The message is copied out before its buffer is freed, because bytesOf gives just a view into
  // that buffer. The repair keeps the report valid UTF-8.
  std::string message = repairedUtf8(bytesOf(status.message));
  freeResult(status.message, place);
  // No case has a break: each one relies on fatalError not returning, since control would
  // otherwise run into the next.
  switch (status.code) {
    case GAREUM_CALL_ERROR:
      platform::fatalError("CALL_ERROR but no errorClass specified", place);
    case GAREUM_CALL_FAULT:
      platform::fatalError(message.empty() ? "The engine faulted without a message" : message, place);
    case GAREUM_CALL_CANCELLED:
      platform::fatalError("Cancellation not supported yet", place);
    default:
      platform::fatalError("Unexpected engine call status code: " + std::to_string(status.code), place);
  }
}

std::string repairedUtf8(std::string_view bytes) {
  std::size_t invalid_length = 0;
  // Valid text takes the short way out with a plain copy. The extra 2 bytes reserved below fit one
  // invalid byte growing to three, as when the 3 bytes of "x\xFFy" become 5.
  std::size_t valid = validPrefix(bytes, invalid_length);
  if (invalid_length == 0)
    return std::string(bytes);
  std::string repaired;
  repaired.reserve(bytes.size() + 2);
  // Each pass copies the valid part, adds one replacement and drops at least one byte, so the loop
  // ends. What remains after it is valid and is appended whole.
  while (invalid_length != 0) {
    repaired.append(bytes.substr(0, valid));
    repaired.append("\xEF\xBF\xBD");
    bytes.remove_prefix(valid + invalid_length);
    valid = validPrefix(bytes, invalid_length);
  }
  repaired.append(bytes);
  return repaired;
}

// The place is not needed because this conversion cannot fail. It is accepted so that the
// overloads can be called alike.
std::uint8_t lower(bool value, const std::source_location&) {
  return value ? 1 : 0;
}

EngineBuffer lower(std::string_view text, const std::source_location& place) {
  // Scanning first lets valid text cross without an extra copy. A lone text is sent as bare bytes,
  // without the length prefix that texts in a list have.
  std::size_t invalid_length = 0;
  validPrefix(text, invalid_length);
  if (invalid_length == 0)
    return bufferFromBytes(text, place);
  return bufferFromBytes(repairedUtf8(text), place);  // the engine only ever receives valid UTF-8
}

// The layout is a count followed by a length and the bytes of each text. For {"gks", "한글"} that is
// 4 + (4 + 3) + (4 + 6) = 21 bytes.
EngineBuffer lower(const std::vector<std::string>& texts, const std::source_location& place) {
  std::string bytes;
  appendCount(bytes, texts.size(), place);
  for (const std::string& text : texts) {
    // The repair comes before the length is written, because it can change the number of bytes. A
    // length taken from the original text would shift everything read after it.
    std::string valid = repairedUtf8(text);
    appendCount(bytes, valid.size(), place);
    bytes.append(valid);
  }
  return bufferFromBytes(bytes, place);
}

EngineBuffer lower(InputMode value, const std::source_location& place) {
  return lowerEnumeration(value, place);
}

EngineBuffer lower(KeyKind value, const std::source_location& place) {
  return lowerEnumeration(value, place);
}

EngineBuffer lower(KeyboardKind value, const std::source_location& place) {
  return lowerEnumeration(value, place);
}

EngineBuffer lower(SwitchKind value, const std::source_location& place) {
  return lowerEnumeration(value, place);
}

// The view does not own its bytes and ends with the buffer, so it must be read or copied before
// freeResult. A null pointer gives an empty view.
std::string_view bytesOf(const EngineBuffer& buffer) {
  if (buffer.data == nullptr)
    return {};
  return {reinterpret_cast<const char*>(buffer.data), static_cast<std::size_t>(buffer.length)};
}

void freeResult(EngineBuffer buffer, const std::source_location& place) {
  // A buffer with neither data nor capacity has nothing to give back. This also ends the mutual
  // calls with checkStatus, since a fresh status carries just such a buffer as its message.
  if (buffer.data == nullptr && buffer.capacity == 0)
    return;
  CallStatus status = freshStatus();
  gareum_engine_buffer_free(buffer, &status);
  checkStatus(status, place);
}

// The message shows what is left and what was asked for, such as (2 < 4). The read position has
// not moved at this point.
bool Reader::shortBy(std::size_t length) {
  return fail("not enough bytes remaining in buffer (" + std::to_string(remaining()) + " < " +
              std::to_string(length) + ")");
}

// An earlier failure keeps its own reason. Otherwise leftover bytes count as an error, since they
// mean that the two sides disagree about the layout.
bool Reader::finish() {
  if (failed_)
    return false;
  if (remaining() > 0)
    return fail("junk data left in buffer after lifting (count: " + std::to_string(remaining()) + ")");
  return true;
}

// Keeps the first reason, as later failures merely follow from it. It returns false so that a
// reader can fail and return in one statement.
bool Reader::fail(std::string reason) {
  if (!failed_) {
    failed_ = true;
    reason_ = std::move(reason);
  }
  return false;
}

bool read(Reader& reader, bool& value) {
  std::uint8_t byte = 0;
  if (!reader.byte(byte))
    return false;
  // Any byte other than 0 reads as true, whereas the tag of an optional value is refused above 1.
  value = byte != 0;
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
  // A text inside a record or list starts with its length. The bytes are read only if that length
  // was, and the copy made below lets the buffer be freed afterwards.
  if (!reader.count(length) || !reader.bytes(length, bytes))
    return false;
  value = repairedUtf8(bytes);
  return true;
}

// As each field is a parenthesized group, the helper name in front of it forms a macro call. The
// trailing && of every field is closed by the final true, so reading stops at the first field that
// fails.
#define GAREUM_APP_READ_FIELD(field) GAREUM_APP_READ_FIELD_ field
#define GAREUM_APP_READ_FIELD_(Type, engine_name, name) read(reader, record.name)&&
#define GAREUM_APP_RECORD_READ(Name, ...)                        \
  bool read(Reader& reader, Name& record) {                      \
    return GAREUM_EACH(GAREUM_APP_READ_FIELD, __VA_ARGS__) true; \
  }
// Fields are read in the order the record lists them, so that order is part of the wire format.
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD_READ)

}  // namespace gareum::app::call
