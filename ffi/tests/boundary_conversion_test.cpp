// Arguments that cannot be converted, texts that are repaired, malformed buffers and faults at the
// engine boundary: the exact status, the zero result, the reference given back.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary_driver.h"

namespace gareum::boundary::test {
namespace {

// The tests compare the whole message, line break included: argument "kind" with reason "Invalid
// KeyKind enum value: 12" gives "Failed to convert arg 'kind':", a new line, then the reason.
std::string conversion_failure(std::string_view argument, std::string_view reason) {
  return "Failed to convert arg '" + std::string(argument) + "':\n" + std::string(reason);
}

// The values are ints because 0xFF in a braced list of char would be a narrowing error where char
// is signed. A zero byte is kept, which a string literal without a length would cut off.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values)
    out.push_back(static_cast<char>(value));
  return out;
}

// A sequence of texts as raw bytes: a count, then each element's length and bytes.
std::string sequence(const std::vector<std::string>& elements) {
  // {"gks"} becomes 0 0 0 1, 0 0 0 3, then the three letters, 11 bytes in all. The texts are not
  // checked here, so ill-formed UTF-8 can be placed inside an otherwise valid sequence.
  Writer writer;
  writer.count(elements.size());
  for (const std::string& element : elements) {
    writer.count(element.size());
    writer.bytes(element);
  }
  return std::string(writer.data());
}

struct ArgumentCase {
  // Names the case in the trace of a failed expectation.
  const char* what;
  // Calls one export with a fresh reference and the status; answers whether the zero result came back.
  std::function<bool(std::uint64_t, CallStatus*)> call;
  // The complete expected message, not a part of it.
  std::string message;
};

TEST(BoundaryConversion, FirstArgumentThatCannotBeConvertedNamesTheFailure) {
  const std::vector<ArgumentCase> cases = {
      {"Boolean byte 2",
       [](std::uint64_t handle, CallStatus* status) {
         // An export without a result has no zero result to look at, so such cases answer true and
         // rely on the status and the unchanged state.
         gareum_engine_set_strict(handle, 2, status);
         return true;
       },
       conversion_failure("strict", "unexpected byte for Boolean")},
      {"KeyKind index 12",
       [](std::uint64_t handle, CallStatus* status) {
         // The eleven key kinds cross as 1 to 11, so 12 is the first index past the end.
         return is_empty(gareum_engine_handle(handle, enumeration(12), buffer("a"), buffer("a"), status));
       },
       conversion_failure("kind", "Invalid KeyKind enum value: 12")},
      {"KeyKind index 0",
       [](std::uint64_t handle, CallStatus* status) {
         // Positions start at 1, so 0 is refused as well and does not stand for the first case.
         return is_empty(gareum_engine_handle(handle, enumeration(0), buffer("a"), buffer("a"), status));
       },
       conversion_failure("kind", "Invalid KeyKind enum value: 0")},
      {"KeyKind in three bytes",
       [](std::uint64_t handle, CallStatus* status) {
         // An index takes four bytes, and the reader reports what it has against what it needs.
         return is_empty(
             gareum_engine_handle(handle, buffer(bytes({0, 0, 1})), buffer("a"), buffer("a"), status));
       },
       conversion_failure("kind", "not enough bytes remaining in buffer (3 < 4)")},
      {"KeyKind in five bytes",
       [](std::uint64_t handle, CallStatus* status) {
         // The first four bytes are a valid index 1; the refusal comes from the byte left over,
         // since an argument must fill its buffer exactly.
         return is_empty(
             gareum_engine_handle(handle, buffer(bytes({0, 0, 0, 1, 0})), buffer("a"), buffer("a"), status));
       },
       conversion_failure("kind", "junk data left in buffer after lifting (count: 1)")},
      {"KeyKind in no bytes",
       [](std::uint64_t handle, CallStatus* status) {
         // An absent buffer counts as zero bytes. For a text argument the same buffer is accepted
         // as the empty text.
         return is_empty(
             gareum_engine_handle(handle, EngineBuffer{0, 0, nullptr}, buffer("a"), buffer("a"), status));
       },
       conversion_failure("kind", "not enough bytes remaining in buffer (0 < 4)")},
      {"InputMode index -1",
       [](std::uint64_t handle, CallStatus* status) {
         // The index is read as a signed number, so the message shows -1 and not a large positive
         // value.
         return is_empty(gareum_engine_set_mode(handle, enumeration(-1), status));
       },
       conversion_failure("mode", "Invalid InputMode enum value: -1")},
      {"KeyboardKind index 4",
       [](std::uint64_t handle, CallStatus* status) {
         return is_empty(gareum_engine_set_keyboard(handle, enumeration(4), status));
       },
       conversion_failure("kind", "Invalid KeyboardKind enum value: 4")},
      {"SwitchKind index 5",
       [](std::uint64_t handle, CallStatus* status) {
         gareum_engine_set_switch_kind(handle, enumeration(5), status);
         return true;
       },
       conversion_failure("kind", "Invalid SwitchKind enum value: 5")},
      {"the second of two failing Booleans is not examined",
       [](std::uint64_t handle, CallStatus* status) {
         // The second and the fifth byte are both 2. Conversion runs in argument order and stops
         // examining at the first failure, so only "loanword" is reported.
         gareum_engine_set_autocorrect_groups(handle, 1, 2, 1, 1, 2, status);
         return true;
       },
       conversion_failure("loanword", "unexpected byte for Boolean")},
      {"a stray byte after the last element of a sequence",
       [](std::uint64_t handle, CallStatus* status) {
         // The count of 1 is satisfied by "gks", which leaves exactly the one stray byte.
         gareum_engine_set_exceptions(handle, buffer(sequence({"gks"}) + "x"), buffer(sequence({})), status);
         return true;
       },
       conversion_failure("keep", "junk data left in buffer after lifting (count: 1)")},
      {"ill-formed UTF-8 in the second sequence",
       [](std::uint64_t handle, CallStatus* status) {
         // The first sequence converts well, yet the engine must not receive it; the check of the
         // empty keep list below relies on this. The reported index counts from the start of the
         // element: "a" is at 0, the bad byte at 1.
         gareum_engine_set_exceptions(handle, buffer(sequence({"gks"})), buffer(sequence({"a\xFF"})), status);
         return true;
       },
       conversion_failure("convert", "invalid utf-8 sequence of 1 bytes from index 1")},
      {"a sequence with a negative count",
       [](std::uint64_t handle, CallStatus* status) {
         // The leading 0xFF sets the sign bit of the four-byte count, so it is negative and
         // refused before any element is read.
         gareum_engine_set_replacement_shortcuts(handle, buffer(bytes({0xFF, 0, 0, 0})), status);
         return true;
       },
       conversion_failure("shortcuts", "out of range integral type conversion attempted")},
      {"a Boolean after a text",
       [](std::uint64_t handle, CallStatus* status) {
         // The text converts, so the failure names the second argument. A Boolean byte must be 0
         // or 1; 7 is not taken as true.
         return is_empty(gareum_engine_romanize(handle, buffer("한글"), 7, status));
       },
       conversion_failure("name", "unexpected byte for Boolean")},
  };
  for (const ArgumentCase& test : cases) {
    SCOPED_TRACE(test.what);
    // A new engine for each case keeps a change made by one case from hiding in the next.
    HandleHome home;
    // The values before the call are recorded and compared afterwards, so the test does not depend
    // on what the defaults are.
    std::string groups_before = home.engine().autocorrect_source();
    SwitchKind switch_before = home.engine().switch_kind();
    Status status;
    // The clone belongs to the call from here on, whatever the outcome; the count of 1 below shows
    // that a failed conversion gives it back too.
    EXPECT_TRUE(test.call(home.clone(), status.get()));
    EXPECT_EQ(status.code(), GAREUM_CALL_FAULT);
    EXPECT_EQ(status.message(), test.message);
    EXPECT_EQ(home.references(), 1u);
    // Nothing was changed.
    EXPECT_FALSE(
        home.engine().inspect_session([](const session::Session& session) { return session.strict(); }));
    EXPECT_EQ(home.engine().mode(), InputMode::auto_);
    EXPECT_EQ(home.engine().switch_kind(), switch_before);
    EXPECT_EQ(home.engine().autocorrect_source(), groups_before);
    EXPECT_TRUE(home.engine().keep_list().empty());
  }
}

TEST(BoundaryConversion, KeyboardPreviewLabelsRefuseAnIndexPastTheLastLayout) {
  // There are three layouts, so 4 is the first index refused. No engine is involved, but the
  // failure has the same form as that of an operation.
  Status status;
  EXPECT_TRUE(is_empty(gareum_engine_keyboard_preview_labels(enumeration(4), status.get())));
  EXPECT_EQ(status.code(), GAREUM_CALL_FAULT);
  EXPECT_EQ(status.message(), conversion_failure("keyboard", "Invalid KeyboardKind enum value: 4"));
}

// The reader behind every sequence-of-texts argument, with the reason of each refusal.
TEST(BoundaryConversion, SequencesOfTextsAreReadStrictly) {
  // The buffer cases, with four bytes for every count and length: after a count of 1, three more
  // bytes are too few for a length; a length starting with 0x80 is negative; a length of 5 with
  // two bytes left reports 2 < 5. The count 0x7FFFFFFF is in range, so it fails only when the
  // first element finds 0 bytes.
  struct Case {
    std::string bytes;
    std::string reason;  // empty: accepted
  };
  // In the UTF-8 cases a character cut off by the end of its element is "incomplete", and one
  // broken by a wrong byte is "invalid" with the number of bytes that were still good.
  // "ab\xE2\x82" is incomplete from index 2, while "\xE2\x82x" is invalid for 2 bytes from index
  // 0. The index counts bytes, so it is 3 after "한". A surrogate, a value past U+10FFFF and an
  // overlong form fail at their first byte, hence 1.
  const std::vector<Case> cases = {
      {sequence({}), ""},
      {sequence({"gks", "", "한글"}), ""},
      {bytes({0, 0}), "not enough bytes remaining in buffer (2 < 4)"},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF}), "out of range integral type conversion attempted"},
      {bytes({0, 0, 0, 1, 0, 0, 0}), "not enough bytes remaining in buffer (3 < 4)"},
      {bytes({0, 0, 0, 1, 0x80, 0, 0, 0}), "out of range integral type conversion attempted"},
      {bytes({0, 0, 0, 1, 0, 0, 0, 5, 'a', 'b'}), "not enough bytes remaining in buffer (2 < 5)"},
      {bytes({0x7F, 0xFF, 0xFF, 0xFF}), "not enough bytes remaining in buffer (0 < 4)"},
      {sequence({"a"}) + "x", "junk data left in buffer after lifting (count: 1)"},
      {sequence({"ok", "\xFF"}), "invalid utf-8 sequence of 1 bytes from index 0"},
      {sequence({"a\xE0\x80"}), "invalid utf-8 sequence of 1 bytes from index 1"},
      {sequence({"ab\xE2\x82"}), "incomplete utf-8 byte sequence from index 2"},
      {sequence({"\xE2\x82x"}), "invalid utf-8 sequence of 2 bytes from index 0"},
      {sequence({"한\xF0\x9F\x98x"}), "invalid utf-8 sequence of 3 bytes from index 3"},
      {sequence({"\xED\xA0\x80"}), "invalid utf-8 sequence of 1 bytes from index 0"},
      {sequence({"\xF4\x90\x80\x80"}), "invalid utf-8 sequence of 1 bytes from index 0"},
      {sequence({"\xC0\xAF"}), "invalid utf-8 sequence of 1 bytes from index 0"},
      {sequence({"\xF0\x9F\x98"}), "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& test : cases) {
    // Printed in escaped form, because many of these bytes are not readable text.
    SCOPED_TRACE(::testing::PrintToString(test.bytes));
    // Arguments keeps its first failure, so sharing one between cases would make every case after
    // a refusal fail.
    Arguments arguments;
    std::optional<std::vector<std::string>> taken =
        arguments.take<std::vector<std::string>>("keep", buffer(test.bytes));
    if (test.reason.empty()) {
      EXPECT_TRUE(taken.has_value());
      EXPECT_FALSE(arguments.failed());
    } else {
      EXPECT_FALSE(taken.has_value());
      // Stops the test here, because failure() has a meaning only after a failed conversion.
      ASSERT_TRUE(arguments.failed());
      EXPECT_EQ(arguments.failure(), conversion_failure("keep", test.reason));
    }
  }
}

TEST(BoundaryConversion, ArgumentsAfterAFailureAreFreedButNotExamined) {
  Arguments arguments;
  EXPECT_FALSE(arguments.take<bool>("first", 9).has_value());
  // Each later buffer is still the call's to free (the leak checker sees it otherwise), and a later
  // failure does not replace the first.
  EXPECT_FALSE(arguments.take<KeyKind>("kind", enumeration(99)).has_value());
  // This text would convert on its own; after an earlier failure even a valid argument yields no
  // value.
  EXPECT_FALSE(arguments.take<std::string>("raw", buffer("text")).has_value());
  EXPECT_EQ(arguments.failure(), conversion_failure("first", "unexpected byte for Boolean"));
}

// A text argument on its own is repaired, whereas the same ill-formed bytes inside a sequence of
// texts are refused.
TEST(BoundaryConversion, TextArgumentsCrossWholeAndIllFormedUtf8IsRepaired) {
  struct Case {
    std::string given;
    std::string received;
  };
  // Each offending byte becomes U+FFFD, the bytes EF BF BD. The three bytes of an encoded
  // surrogate therefore become three replacement characters, not one.
  const std::vector<Case> cases = {
      {"", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // the length ends a text, not a terminator
      {"x\xFFy", "x\xEF\xBF\xBDy"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"한글", "한글"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.given));
    Arguments arguments;
    EXPECT_EQ(arguments.take<std::string>("text", buffer(test.given)), test.received);
  }
  // Through an operation: an absent buffer is the empty text.
  HandleHome home;
  Status status;
  EXPECT_EQ(take(gareum_engine_autocorrect(home.clone(), EngineBuffer{0, 0, nullptr}, status.get())), "");
  // The explicit length 3 keeps the zero byte and the "b" after it, both in the argument and in
  // the expected text.
  EXPECT_EQ(take(gareum_engine_autocorrect(home.clone(), buffer(std::string("a\0b", 3)), status.get())),
            std::string("a\0b", 3));
  EXPECT_EQ(take(gareum_engine_autocorrect(home.clone(), buffer("x\xFFy"), status.get())), "x\xEF\xBF\xBDy");
  EXPECT_EQ(status.code(), 0);
  EXPECT_EQ(home.references(), 1u);
}

TEST(BoundaryConversion, MalformedBuffersFaultTheCall) {
  HandleHome home;
  // A local variable, so a call that tried to free the data of a refused buffer would be freeing
  // stack memory.
  std::uint8_t byte = 'a';
  struct Case {
    EngineBuffer buffer;
    std::string message;
  };
  // The fields are capacity, length and data. The last case has neither data nor capacity, and is
  // reported for its length because 3 is greater than 0.
  const std::vector<Case> cases = {
      {EngineBuffer{1, 2, &byte}, "malformed buffer: length 2 is greater than capacity 1 (arg 'text')"},
      {EngineBuffer{4, 0, nullptr}, "malformed buffer: no data but a capacity of 4 (arg 'text')"},
      {EngineBuffer{0, 3, nullptr}, "malformed buffer: length 3 is greater than capacity 0 (arg 'text')"},
  };
  for (const Case& test : cases) {
    Status status;
    // The reference is given back although the call never reaches the engine.
    EXPECT_TRUE(is_empty(gareum_engine_flip(home.clone(), test.buffer, status.get())));
    EXPECT_EQ(status.code(), GAREUM_CALL_FAULT);
    EXPECT_EQ(status.message(), test.message);
    EXPECT_EQ(home.references(), 1u);
  }
  // The buffer service refuses the same buffers, and byte views it cannot copy.
  Status free_status;
  // The buffer service has no named argument, so its message lacks the "(arg 'text')" ending.
  gareum_engine_buffer_free(EngineBuffer{1, 2, &byte}, free_status.get());
  EXPECT_EQ(free_status.code(), GAREUM_CALL_FAULT);
  EXPECT_EQ(free_status.message(), "malformed buffer: length 2 is greater than capacity 1");
  Status negative;
  EXPECT_TRUE(is_empty(gareum_engine_buffer_from_bytes(ByteView{-1, &byte}, negative.get())));
  EXPECT_EQ(negative.code(), GAREUM_CALL_FAULT);
  EXPECT_EQ(negative.message(), "a byte view has the negative length -1");
  Status absent;
  EXPECT_TRUE(is_empty(gareum_engine_buffer_from_bytes(ByteView{3, nullptr}, absent.get())));
  EXPECT_EQ(absent.message(), "a byte view has no data but a length of 3");
  Status empty;
  // Null data is accepted when the length is 0 and gives the empty buffer with a success status.
  EXPECT_TRUE(is_empty(gareum_engine_buffer_from_bytes(ByteView{0, nullptr}, empty.get())));
  EXPECT_EQ(empty.code(), 0);
}

TEST(BoundaryConversion, FaultsBecomeStatusTwoWithTheirMessageAndTheZeroResult) {
  struct Case {
    const char* what;
    std::function<std::string()> operation;
    std::string message;
  };
  // An exception that is not a std::exception, here the int 42, gets the fixed text, while an
  // empty what() stays empty and is not replaced by it.
  const std::vector<Case> cases = {
      {"a fault with a message", []() -> std::string { throw std::runtime_error("table broken"); },
       "table broken"},
      {"a fault with an empty message", []() -> std::string { throw std::runtime_error(""); }, ""},
      {"a fault without a message", []() -> std::string { throw 42; }, "Unknown panic!"},
      {"a result too long to encode",
       []() -> std::string {
         Writer writer;
         // 2^31 is one more than the largest signed 32-bit number, 2147483647. Writing only the
         // count reaches the limit without building a text of that size; the line after it is not
         // reached.
         writer.count(std::size_t{1} << 31);
         return "";
       },
       "a text or sequence of 2147483648 bytes or elements is too long to cross the boundary"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    HandleHome home;
    Status status;
    std::uint64_t clone = home.clone();
    EngineBuffer result;
    {
      // The inner block ends the life of the Reference before the count is checked below, because
      // its destructor gives the clone back.
      Reference reference(clone);
      Arguments arguments;
      // Calling invoke directly, in place of an export, lets the test choose what is thrown inside
      // the operation.
      result = invoke<std::vector<std::string>>(status.get(), reference, arguments, [&](engine::Engine&) {
        return std::vector<std::string>{test.operation()};
      });
    }
    EXPECT_TRUE(is_empty(result));
    EXPECT_EQ(status.code(), GAREUM_CALL_FAULT);
    EXPECT_EQ(status.message(), test.message);
    EXPECT_EQ(home.references(), 1u);
  }
}

TEST(BoundaryConversion, AHandleOfZeroFaultsEveryCallButClone) {
  Status status;
  // Zero is refused before any engine is looked up, and the answer is the zero result, false.
  EXPECT_FALSE(gareum_engine_is_composing(0, status.get()));
  EXPECT_EQ(status.code(), GAREUM_CALL_FAULT);
  EXPECT_EQ(status.message(), "engine handle is 0");
  Status free_status;
  gareum_engine_free(0, free_status.get());
  EXPECT_EQ(free_status.message(), "engine handle is 0");
  Status clone_status;
  // Cloning 0 answers 0 with a success status, so the error shows up only at the call that uses
  // the clone.
  EXPECT_EQ(gareum_engine_clone(0, clone_status.get()), 0u);
  EXPECT_EQ(clone_status.code(), 0);
  // The arguments of such a call are still freed.
  Status text_status;
  EXPECT_TRUE(is_empty(gareum_engine_flip(0, buffer("gks"), text_status.get())));
  EXPECT_EQ(text_status.message(), "engine handle is 0");
}

}  // namespace
}  // namespace gareum::boundary::test
