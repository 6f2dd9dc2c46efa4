// The engine side of the value encoding: every record and enumeration against its bytes written out
// by hand from the encoding rules, and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/wire.h"

namespace gareum::boundary {
namespace {

// The encoding as the rules state it: big-endian integers, a text as a signed 32-bit length and its
// bytes, a Boolean as one byte, an optional as a tag byte, a sequence as a count, an enumeration as its
// position from 1.
class Bytes {
 public:
  // Keeps the low byte of the value. Each writer returns the object itself, so a record can be
  // spelled out as one chain.
  Bytes& u8(int value) {
    out_.push_back(static_cast<char>(value));
    return *this;
  }
  // Highest byte first: 0x01020304 is written as 01 02 03 04.
  Bytes& u32(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      u8(static_cast<int>((value >> shift) & 0xFF));
    return *this;
  }
  // The high half goes first, which keeps the whole eight bytes big-endian.
  Bytes& u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value >> 32));
    return u32(static_cast<std::uint32_t>(value));
  }
  Bytes& boolean(bool value) { return u8(value ? 1 : 0); }
  // The length counts bytes, not characters: "한" is three bytes in UTF-8, so it is written as 00
  // 00 00 03 and then those three.
  Bytes& text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    out_.append(value);
    return *this;
  }
  Bytes& texts(const std::vector<std::string>& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (const std::string& value : values)
      text(value);
    return *this;
  }
  Bytes& append(const std::string& bytes) {
    out_ += bytes;
    return *this;
  }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// Checks both directions against the same hand-written bytes. Comparing encode with decode alone
// would let a mistake shared by both go unnoticed.
template <class T>
void expect_round_trip(const T& value, const std::string& bytes) {
  EXPECT_EQ(encode(value), bytes);
  Reader reader(bytes);
  T read_back{};
  EXPECT_TRUE(decode(reader, read_back)) << reader.reason();
  EXPECT_EQ(read_back, value);
}

TEST(BoundaryWire, EveryRecordIsItsFieldsInDeclarationOrder) {
  using namespace engine;
  // The texts all differ, so two text fields swapped in the encoding would show up.
  expect_round_trip(KeyResult{"한", "ㄱ", true, "r", true, "이유", "확인 필요", "Uncertain", true, false,
                              true, "old", "new"},
                    Bytes()
                        .text("한")
                        .text("ㄱ")
                        .boolean(true)
                        .text("r")
                        .boolean(true)
                        .text("이유")
                        .text("확인 필요")
                        .text("Uncertain")
                        .boolean(true)
                        .boolean(false)
                        .boolean(true)
                        .text("old")
                        .text("new")
                        .str());
  // The last count is the largest unsigned 32-bit value, which a signed or narrower conversion on
  // the way would damage.
  expect_round_trip(AutocorrectCounts{1, 2, 3, 4, 0xFFFFFFFF},
                    Bytes().u32(1).u32(2).u32(3).u32(4).u32(0xFFFFFFFF).str());
  // An empty text inside a list still takes its place as four zero length bytes, so the first list
  // is a count of 2 followed by two texts.
  expect_round_trip(DictionaryInfo{{"keep", ""}, {"변환"}, 5, 6, 7},
                    Bytes().texts({"keep", ""}).texts({"변환"}).u32(5).u32(6).u32(7).str());
  expect_round_trip(ImportResult{1, 2, 3, "{}", "bad"},
                    Bytes().u32(1).u32(2).u32(3).text("{}").text("bad").str());
  expect_round_trip(LearnedItem{"dkssud", "dkssud", "안녕", true, 2},
                    Bytes().text("dkssud").text("dkssud").text("안녕").boolean(true).u32(2).str());
  expect_round_trip(Reconversion{"gks", "한"}, Bytes().text("gks").text("한").str());
  expect_round_trip(SyncCandidate{"iCloud Drive", "/home/a"},
                    Bytes().text("iCloud Drive").text("/home/a").str());
  // The eight bytes of the number are all different, so any mistake in their order changes the
  // result.
  expect_round_trip(SyncPeer{"0123456789abcdef", "Mac", "macOS", 0x0102030405060708},
                    Bytes().text("0123456789abcdef").text("Mac").text("macOS").u64(0x0102030405060708).str());
  // The peers are written as the count 2 and then the fields of both records, one after the other
  // with nothing between them. The empty list further on is a bare count of zero.
  SyncOutcome outcome{true,  1,  2,    3, 4, 5, 6, {{"a", "A", "macOS", 9}, {"b", "B", "Linux", 10}},
                      {"k"}, {}, "{}", ""};
  expect_round_trip(outcome, Bytes()
                                 .boolean(true)
                                 .u32(1)
                                 .u32(2)
                                 .u32(3)
                                 .u32(4)
                                 .u32(5)
                                 .u32(6)
                                 .u32(2)
                                 .text("a")
                                 .text("A")
                                 .text("macOS")
                                 .u64(9)
                                 .text("b")
                                 .text("B")
                                 .text("Linux")
                                 .u64(10)
                                 .texts({"k"})
                                 .texts({})
                                 .text("{}")
                                 .text("")
                                 .str());
  expect_round_trip(TextCountInfo{7, 6, 2, 1, 11, 9, 2},
                    Bytes().u32(7).u32(6).u32(2).u32(1).u32(11).u32(9).u32(2).str());
  expect_round_trip(UsageFix{3, 5, "돼요", "되요"}, Bytes().u32(3).u32(5).text("돼요").text("되요").str());
}

TEST(BoundaryWire, OptionalsAndListsOfRecords) {
  using namespace engine;
  // An absent value is the single byte 00, while a present false is 01 00. The two must stay
  // distinct, since both would otherwise read as "not true".
  expect_round_trip(std::optional<bool>(), Bytes().u8(0).str());
  expect_round_trip(std::optional<bool>(false), Bytes().u8(1).boolean(false).str());
  expect_round_trip(std::optional<bool>(true), Bytes().u8(1).boolean(true).str());
  expect_round_trip(std::optional<Reconversion>(), Bytes().u8(0).str());
  // The record's fields follow the tag directly, with no length in front.
  expect_round_trip(std::optional<Reconversion>(Reconversion{"a", "b"}),
                    Bytes().u8(1).text("a").text("b").str());
  expect_round_trip(std::optional<UsageFix>(UsageFix{0, 1, "x", "y"}),
                    Bytes().u8(1).u32(0).u32(1).text("x").text("y").str());
  // An empty list is four zero bytes, with nothing after the count.
  expect_round_trip(std::vector<LearnedItem>{}, Bytes().u32(0).str());
  expect_round_trip(std::vector<SyncCandidate>{{"a", "b"}, {"c", "d"}},
                    Bytes().u32(2).text("a").text("b").text("c").text("d").str());

  // Only 0 and 1 are tags. A 2 must make the decode fail and leave its explanation in the reader,
  // not be taken as "present".
  std::string tagged = Bytes().u8(2).str();
  Reader tag(tagged);
  std::optional<bool> value;
  EXPECT_FALSE(decode(tag, value));
  EXPECT_EQ(tag.reason(), "unexpected tag byte for Option");
}

// Takes the expected number from the order of the cases array, so it cannot notice that the array
// itself is out of order; the fixed numbers checked in the test below pin that down for two
// values.
template <class Enumeration>
void expect_positions_from_one() {
  std::int32_t position = 1;
  for (Enumeration value : EnumerationInfo<Enumeration>::cases) {
    SCOPED_TRACE(position);
    expect_round_trip(value, Bytes().u32(static_cast<std::uint32_t>(position)).str());
    ++position;
  }
  // After the loop the position is one past the last case: for an enumeration of three cases it is
  // 4, and the message must end in "enum value: 4".
  std::string past = Bytes().u32(static_cast<std::uint32_t>(position)).str();
  Reader reader(past);
  Enumeration value{};
  EXPECT_FALSE(decode(reader, value));
  EXPECT_EQ(reader.reason(), "Invalid " + std::string(EnumerationInfo<Enumeration>::name) +
                                 " enum value: " + std::to_string(position));
}

TEST(BoundaryWire, EnumerationsCrossAsTheirPositionCountedFromOne) {
  expect_positions_from_one<InputMode>();
  expect_positions_from_one<KeyKind>();
  expect_positions_from_one<KeyboardKind>();
  expect_positions_from_one<SwitchKind>();
  // Written as literal numbers, independent of the cases array: inserting a case before either of
  // these shifts its number and fails here.
  EXPECT_EQ(encode(KeyKind::other), Bytes().u32(11).str());
  EXPECT_EQ(encode(SwitchKind::singleShot), Bytes().u32(1).str());
}

// The index is the byte offset where the bad sequence starts. The length counts the bytes that
// were still acceptable before the one that broke it, and is at least 1. Input that merely stops
// too early is reported as incomplete, without a length.
TEST(BoundaryWire, Utf8ErrorsNameTheFirstBadIndexAndTheSequenceLength) {
  struct Case {
    std::string bytes;
    std::optional<std::string> error;
  };
  // In "\xE1\x80(" two bytes fit before the bracket, so the length is 2. E0 9F fails right after
  // its lead byte, because 9F there would be an overlong form, so the length is 1. C1 can only
  // start an overlong form and F5 lies beyond the last code point, whereas F4 8F BF BF is exactly
  // U+10FFFF and is accepted. The character after a hex escape must not be a hex digit, or it
  // would join the escape; '(' and 'y' are not.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"plain 한글 😀", std::nullopt},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xC1\x81", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC3", "incomplete utf-8 byte sequence from index 0"},
      {"\xC3(", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xE0\x9F\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xE1\x80", "incomplete utf-8 byte sequence from index 0"},
      {"\xE1\x80(", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xF0\x90\x80(", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF0\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xF4\x8F\xBF\xBFy", std::nullopt},
  };
  for (const Case& test : cases) {
    // Prints bytes that are not valid text as escapes, so a failing case can be recognised in the
    // output.
    SCOPED_TRACE(::testing::PrintToString(test.bytes));
    EXPECT_EQ(utf8_error(test.bytes), test.error);
  }
}

}  // namespace
}  // namespace gareum::boundary
