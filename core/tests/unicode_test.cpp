// Case folding, lower-casing and UTF-8/UTF-16 conversion.
#include "unicode.h"

#include <gtest/gtest.h>

namespace gareum::unicode {
namespace {

TEST(Unicode, FoldTableExamples) {
  struct Case {
    char16_t from, to;
  } cases[] = {{0x0061, 0x0041}, {0x00B5, 0x039C}, {0x03C2, 0x03A3}, {0x01C5, 0x01C4},
               {0x1F80, 0x1F88}, {0x00FF, 0x0178}, {0x0131, 0x0131}, {0x017F, 0x017F},
               {0x0041, 0x0041}, {0xAC00, 0xAC00}};
  // The cast makes std::hex print the failing unit as a number.
  for (auto [from, to] : cases) EXPECT_EQ(fold(from), to) << std::hex << int(from);
}

TEST(Unicode, LowerTableExamples) {
  struct Case {
    char16_t from, to;
  } cases[] = {{0x0041, 0x0061}, {0x212A, 0x006B}, {0x1E9E, 0x00DF}, {0x0130, 0x0130}, {0x0061, 0x0061}};
  for (auto [from, to] : cases) EXPECT_EQ(to_lower(from), to) << std::hex << int(from);
}

TEST(Unicode, FoldKeyOfWords) {
  EXPECT_EQ(fold_key("Hello"), "HELLO");
  EXPECT_EQ(fold_key("hello"), fold_key("HELLO"));
  // ß stays in place because a one-to-one fold cannot give the two letters SS.
  EXPECT_EQ(fold_key("Straße"), "STRAßE");
  EXPECT_EQ(fold_key("\u0131"), "\u0131");
  EXPECT_EQ(fold_key("\u017F"), "\u017F");
  EXPECT_EQ(fold_key("한글 \U0001F600"), "한글 \U0001F600");
  EXPECT_EQ(fold_key(""), "");
}

TEST(Unicode, LowerStr) {
  EXPECT_EQ(lower_str("ÀB"), "àb");
  EXPECT_EQ(lower_str("\u0130"), "\u0130");
  EXPECT_EQ(lower_str("\u212A"), "k");  // three bytes become one
  EXPECT_EQ(lower_str("A\U0001F600"), "a\U0001F600");
}

TEST(Unicode, IsUpper) {
  EXPECT_TRUE(is_upper(u'A'));
  EXPECT_TRUE(is_upper(0x03A9));
  EXPECT_TRUE(is_upper(u'Z'));
  EXPECT_FALSE(is_upper(u'a'));
  EXPECT_FALSE(is_upper(u'5'));
  EXPECT_FALSE(is_upper(u'한'));
  EXPECT_FALSE(is_upper(0));
}

TEST(Unicode, StringFromUtf16RepairsLoneSurrogates) {
  // The literal is split because A is a hex digit and would otherwise be read as part of the
  // escape. Only the lone surrogate is replaced; the A after it survives.
  EXPECT_EQ(string(u"\xD83D" u"A"), "\uFFFDA");
  EXPECT_EQ(string(u"\xDC00"), "\uFFFD");
  EXPECT_EQ(string(u"a\xD83D"), "a\uFFFD");
  EXPECT_EQ(string(to_utf16("가\U0001F600")), "가\U0001F600");
}

// Every input decodes to something. In E0 80 80 the second byte cannot follow E0, so each of the
// three bytes becomes its own U+FFFD, while a lone C3 gives just one.
TEST(Unicode, Utf8DecodingIsTotal) {
  struct Case {
    std::string text;
    std::u32string scalars;
  } cases[] = {
      {"a가\U0001F600", U"a가\U0001F600"},
      {"\xFF", U"\uFFFD"},
      {"\xC3", U"\uFFFD"},                    // truncated
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},  // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\x80z", U"a\uFFFDz"},
  };
  for (const auto& [text, scalars] : cases) EXPECT_EQ(to_utf32(text), scalars);
  EXPECT_TRUE(valid_utf8("가\uFFFD"));
  EXPECT_FALSE(valid_utf8("a\xFF"));
  EXPECT_EQ(repair_utf8("a\xFF가"), "a\uFFFD가");
  // One unit each for a and 가, two for the surrogate pair: 1 + 1 + 2 = 4.
  EXPECT_EQ(utf16_length("a가\U0001F600"), 4u);
}

}  // namespace
}  // namespace gareum::unicode
