// The front end's per-call handling: its reaction to each call status, to results that cannot be read,
// and the UTF-8 repair of texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_call.h"
#include "platform/fatal_error_fake.h"

namespace gareum::app::call {
namespace {

using ::testing::HasSubstr;

const std::string kReplacement = "\xEF\xBF\xBD";

// `bytes` in a buffer that the engine allocated, as a result or a status message would be.
EngineBuffer engineBuffer(std::string_view bytes) {
  CallStatus status = freshStatus();
  EngineBuffer buffer = gareum_engine_buffer_from_bytes(
      ByteView{static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())},
      &status);
  EXPECT_EQ(status.code, 0);
  return buffer;
}

// Most significant byte first: the shifts run 24, 16, 8, 0, so u32(0x01020304) gives the bytes 01
// 02 03 04.
std::string u32(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>(value >> shift));
  return out;
}

// The prefix counts bytes, not characters: text("한") is 00 00 00 03 followed by the three UTF-8
// bytes of the syllable.
std::string text(std::string_view value) {
  return u32(static_cast<std::uint32_t>(value.size())) + std::string(value);
}

// The message of the stop that `call` makes, or nothing when it returns.
template <class Call>
std::optional<std::string> stopOf(Call&& call) {
  // While this object lives, a fatal stop surfaces as a thrown FatalErrorStopped instead of ending
  // the process, which lets the table-driven tests below go through many stops in one run.
  platform::FakeFatalErrorReport fatal;
  try {
    call();
  } catch (const platform::FatalErrorStopped& stopped) {
    return stopped.message;
  }
  return std::nullopt;
}

TEST(EngineCall, EveryStatusButSuccessStopsTheProcessWithItsText) {
  struct Case {
    std::uint8_t code;
    std::string message;  // what the engine left in the status
    std::optional<std::string> stop;
  };
  // Only status 2 passes the engine's own text on, repaired if it is not valid UTF-8 and replaced
  // by a fixed sentence if it is empty. Status 1 stops with a fixed text although a message was
  // left, and an unknown code such as 9 is named in the stop.
  const std::vector<Case> cases = {
      {0, "", std::nullopt},
      {1, "an error value", "CALL_ERROR but no errorClass specified"},
      {2, "table broken", "table broken"},
      {2, "", "The engine faulted without a message"},
      {2, "bad \xFF byte", "bad " + kReplacement + " byte"},
      {3, "", "Cancellation not supported yet"},
      {9, "", "Unexpected engine call status code: 9"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.code);
    // The message buffer is handed back to the engine before the stop; the leak checker sees it otherwise.
    CallStatus status{test.code,
                      test.message.empty() ? EngineBuffer{0, 0, nullptr} : engineBuffer(test.message)};
    EXPECT_EQ(stopOf([&] { checkStatus(status, std::source_location::current()); }), test.stop);
  }
}

TEST(EngineCall, AFaultStopsTheProcessWithItsMessageAndThePlaceOfTheCall) {
  // The threadsafe style runs the death test in a freshly started copy of the test program rather
  // than in a plain fork. No fake report is installed here, so the real stop is what the child
  // shows.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fault = [] {
    CallStatus status{GAREUM_CALL_FAULT, engineBuffer("세션이 \xFF 깨짐")};
    checkStatus(status, std::source_location::current());
  };
  // The pattern leaves the line number open, so moving the lambda does not break the test. The
  // parenthesis and the dot are escaped because the text is a regular expression.
  EXPECT_DEATH(fault(), "Fatal error: 세션이 \xEF\xBF\xBD 깨짐 \\(.*engine_call_test\\.cpp:[0-9]+");
}

TEST(EngineCall, ResultsThatCannotBeReadStopTheProcess) {
  struct Case {
    const char* what;
    // The lambdas hold `place` by reference and run only in the loop below, inside stopOf, so
    // building the table reads no result yet.
    std::function<void()> lift;
    std::string stop;
  };
  const auto place = std::source_location::current();
  // The numbers in the messages are bytes left and bytes needed. text("commit") fills the first
  // field, so the next length prefix finds 0 of its 4 bytes. TextCountInfo is seven 4-byte
  // numbers, 28 bytes, so the added "x" is the 1 left over. In the last case the element claims 9
  // bytes and only "abc", 3 bytes, follows. Enumeration positions start at 1, which makes 0 as
  // wrong as 4 for the three input modes.
  const std::vector<Case> cases = {
      {"a record cut short", [&] { Lift<KeyResult>::from(engineBuffer(text("commit")), place); },
       "not enough bytes remaining in buffer (0 < 4)"},
      {"a record with a byte left over",
       [&] { Lift<TextCountInfo>::from(engineBuffer(std::string(28, '\0') + "x"), place); },
       "junk data left in buffer after lifting (count: 1)"},
      {"an optional tagged 2", [&] { Lift<std::optional<Reconversion>>::from(engineBuffer("\x02"), place); },
       "unexpected tag byte for Option"},
      {"an enumeration past its last case", [&] { Lift<InputMode>::from(engineBuffer(u32(4)), place); },
       "Invalid InputMode enum value: 4"},
      {"an enumeration at position 0", [&] { Lift<SwitchKind>::from(engineBuffer(u32(0)), place); },
       "Invalid SwitchKind enum value: 0"},
      {"a list with a negative count",
       [&] { Lift<std::vector<std::string>>::from(engineBuffer(u32(0x80000000)), place); },
       "out of range integral type conversion attempted"},
      {"an element longer than the buffer",
       [&] { Lift<std::vector<std::string>>::from(engineBuffer(u32(1) + u32(9) + "abc"), place); },
       "not enough bytes remaining in buffer (3 < 9)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(stopOf(test.lift), test.stop);
  }
}

// The high half goes first, which keeps the whole number in big-endian order like u32.
std::string u64(std::uint64_t value) {
  return u32(static_cast<std::uint32_t>(value >> 32)) + u32(static_cast<std::uint32_t>(value));
}

// The count-and-character constructor keeps the zero byte; a string built from the literal "\x00"
// alone would be empty.
std::string flag(bool value) {
  return std::string(1, value ? '\x01' : '\x00');
}

// The same records and bytes as the engine side's encoding test, written out from the encoding rules.
template <class T>
void expectRead(const std::string& bytes, const T& expected) {
  EXPECT_EQ(Lift<T>::from(engineBuffer(bytes), std::source_location::current()), expected);
}

TEST(EngineCall, EveryRecordIsReadFieldByFieldInDeclarationOrder) {
  // An unexpected stop would throw out of the test, and the check at the end makes sure that none
  // was reported along the way.
  platform::FakeFatalErrorReport fatal;
  expectRead(text("한") + text("ㄱ") + flag(true) + text("r") + flag(true) + text("이유") +
                 text("확인 필요") + text("Uncertain") + flag(true) + flag(false) + flag(true) + text("old") +
                 text("new"),
             KeyResult{"한", "ㄱ", true, "r", true, "이유", "확인 필요", "Uncertain", true, false, true,
                       "old", "new"});
  // The largest 32-bit value shows that the last count is read as unsigned.
  expectRead(u32(1) + u32(2) + u32(3) + u32(4) + u32(0xFFFFFFFF), AutocorrectCounts{1, 2, 3, 4, 0xFFFFFFFF});
  expectRead(u32(2) + text("keep") + text("") + u32(1) + text("변환") + u32(5) + u32(6) + u32(7),
             DictionaryInfo{{"keep", ""}, {"변환"}, 5, 6, 7});
  expectRead(u32(1) + u32(2) + u32(3) + text("{}") + text("bad"), ImportResult{1, 2, 3, "{}", "bad"});
  expectRead(u32(1) + text("dkssud") + text("dkssud") + text("안녕") + flag(true) + u32(2),
             std::vector<LearnedItem>{{"dkssud", "dkssud", "안녕", true, 2}});
  expectRead(flag(true) + text("gks") + text("한"), std::optional<Reconversion>(Reconversion{"gks", "한"}));
  expectRead(u32(1) + text("iCloud Drive") + text("/home/a"),
             std::vector<SyncCandidate>{{"iCloud Drive", "/home/a"}});
  // Lists are a count followed by their elements: 2 peers of three texts and a 64-bit number each,
  // then 1 key, then an empty list that is just the count 0. The second peer's number has eight
  // different bytes, so a swapped half or a reversed order would show.
  expectRead(flag(true) + u32(1) + u32(2) + u32(3) + u32(4) + u32(5) + u32(6) + u32(2) + text("a") +
                 text("A") + text("macOS") + u64(9) + text("b") + text("B") + text("Linux") +
                 u64(0x0102030405060708) + u32(1) + text("k") + u32(0) + text("{}") + text(""),
             SyncOutcome{true,
                         1,
                         2,
                         3,
                         4,
                         5,
                         6,
                         {{"a", "A", "macOS", 9}, {"b", "B", "Linux", 0x0102030405060708}},
                         {"k"},
                         {},
                         "{}",
                         ""});
  expectRead(u32(7) + u32(6) + u32(2) + u32(1) + u32(11) + u32(9) + u32(2),
             TextCountInfo{7, 6, 2, 1, 11, 9, 2});
  expectRead(flag(true) + u32(3) + u32(5) + text("돼요") + text("되요"),
             std::optional<UsageFix>(UsageFix{3, 5, "돼요", "되요"}));
  // An absent optional is the single tag byte 0, with nothing after it.
  expectRead(flag(false), std::optional<UsageFix>());
  EXPECT_TRUE(fatal.reports().empty());
}

TEST(EngineCall, ResultsAreReadWholeAndTheirTextsRepaired) {
  const auto place = std::source_location::current();
  EXPECT_EQ(Lift<std::optional<Reconversion>>::from(engineBuffer("\x01" + text("a\xFF") + text("b")), place),
            (Reconversion{"a" + kReplacement, "b"}));
  // The length is given explicitly because the buffer must hold one zero byte, the tag of an
  // absent value. In the next check the first byte is the tag and the second the boolean itself.
  EXPECT_EQ(Lift<std::optional<bool>>::from(engineBuffer(std::string("\x00", 1)), place), std::nullopt);
  EXPECT_EQ(Lift<std::optional<bool>>::from(engineBuffer("\x01\x01"), place), true);
  // Position 3 is the third case, since positions count from 1 while the C++ enumerators count
  // from 0.
  EXPECT_EQ(Lift<KeyboardKind>::from(engineBuffer(u32(3)), place), KeyboardKind::sebeolsikFinal);
  // A text that is the whole result has no length prefix; the buffer's own length bounds it. The
  // lone lead byte C3 at the end becomes one replacement character.
  EXPECT_EQ(Lift<std::string>::from(engineBuffer("x\xC3"), place), "x" + kReplacement);
  // An empty result may come with a null data pointer and must still read as the empty string.
  EXPECT_EQ(Lift<std::string>::from(EngineBuffer{0, 0, nullptr}, place), "");
  EXPECT_EQ(Lift<std::vector<std::string>>::from(engineBuffer(u32(2) + text("") + text("한")), place),
            (std::vector<std::string>{"", "한"}));
}

TEST(EngineCall, EachIllFormedSequenceBecomesOneReplacementCharacter) {
  struct Case {
    std::string bytes;
    std::string repaired;
  };
  // A cut-off but so far valid start counts as one sequence: E2 82 gives one replacement, and so
  // does F0 9F 98. A byte that cannot continue its lead is counted separately: ED A0 80 would be a
  // surrogate, so A0 is refused after ED and the three bytes give three. C0 never starts a valid
  // sequence, and F4 90 lies beyond U+10FFFF, so those give one for each byte.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain 한글 😀", "plain 한글 😀"},
      {"\xFF", kReplacement},
      {"a\xE2\x82", "a" + kReplacement},
      {"\xE2\x82x", kReplacement + "x"},
      {"\xF0\x9F\x98", kReplacement},
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"\xC0\xAF!", kReplacement + kReplacement + "!"},
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.bytes));
    EXPECT_EQ(repairedUtf8(test.bytes), test.repaired);
  }
}

TEST(EngineCall, ArgumentsCrossInTheirEncoding) {
  const auto place = std::source_location::current();
  auto bytes = [](EngineBuffer buffer) {
    // The bytes are copied out before the buffer goes back to the engine, because the memory must
    // not be read after the free.
    std::string out(bytesOf(buffer));
    CallStatus status = freshStatus();
    gareum_engine_buffer_free(buffer, &status);
    return out;
  };
  // A boolean crosses as a plain number, not in a buffer.
  EXPECT_EQ(lower(true, place), 1);
  EXPECT_EQ(lower(false, place), 0);
  // A text argument on its own crosses as bare bytes, without a length; inside the list below,
  // each element carries its 4-byte length.
  EXPECT_EQ(bytes(lower(std::string_view("한"), place)), "한");
  EXPECT_EQ(bytes(lower(std::string_view(""), place)), "");
  EXPECT_EQ(bytes(lower(std::string_view("a\xFF"), place)), "a" + kReplacement);
  EXPECT_EQ(bytes(lower(std::vector<std::string>{"ab", ""}, place)), u32(2) + text("ab") + text(""));
  // The number sent is the place in the declaration counted from 1: `text` is first and gives 1,
  // `other` is eleventh and gives 11. Reordering the enumerators would therefore change what the
  // engine receives.
  EXPECT_EQ(bytes(lower(KeyKind::text, place)), u32(1));
  EXPECT_EQ(bytes(lower(KeyKind::other, place)), u32(11));
  EXPECT_EQ(bytes(lower(InputMode::english, place)), u32(3));
  EXPECT_EQ(bytes(lower(KeyboardKind::sebeolsik390, place)), u32(2));
  EXPECT_EQ(bytes(lower(SwitchKind::hybrid, place)), u32(4));
}

TEST(EngineCall, RecordsHashEveryField) {
  KeyResult base{"a", "b", true, "c", false, "d", "e", "f", true, false, false, "g", "h"};
  KeyResult other = base;
  EXPECT_EQ(std::hash<KeyResult>{}(base), std::hash<KeyResult>{}(other));
  // The changed field is the record's last one, so a hash that stopped early would miss it.
  other.lookbackNew = "i";
  EXPECT_NE(std::hash<KeyResult>{}(base), std::hash<KeyResult>{}(other));
  SyncOutcome outcome;
  outcome.peers.push_back(SyncPeer{"1", "Mac", "macOS", 5});
  SyncOutcome later = outcome;
  // The change sits two levels down, in a record inside a list, and must still reach the outer
  // hash.
  later.peers[0].written = 6;
  EXPECT_NE(std::hash<SyncOutcome>{}(outcome), std::hash<SyncOutcome>{}(later));
  // Both lists hold the same letters in total; their lengths 1 and 2, mixed in before the
  // elements, keep them apart.
  EXPECT_NE(std::hash<DictionaryInfo>{}(DictionaryInfo{{"ab"}, {}, 0, 0, 0}),
            std::hash<DictionaryInfo>{}(DictionaryInfo{{"a", "b"}, {}, 0, 0, 0}));
}

}  // namespace
}  // namespace gareum::app::call
