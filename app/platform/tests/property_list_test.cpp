// Property-list values through their XML and binary forms.
#include "platform/property_list_file.h"

#include <gtest/gtest.h>

namespace gareum::platform {
namespace {

PropertyValue sample() {
  PropertyDictionary nested{{"list", PropertyValue(propertyArray({"a", "가름"}))}};
  return PropertyValue(PropertyDictionary{
      {"flag", true},
      {"zero", false},
      {"count", std::int64_t{-5}},
      {"big", std::int64_t{1} << 40},
      {"ratio", 0.25},
      {"text", "한글 & <x>"},
      {"when", Date{1735632309}},
      {"bytes", Data{std::string("\0\x01\xff", 3)}},
      {"nested", PropertyValue(nested)},
      {"empty", PropertyValue(PropertyArray{})},
  });
}

TEST(PropertyList, EveryKindRoundTripsThroughBothFormats) {
  for (PropertyListFormat format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    std::string bytes = serializePropertyList(sample(), format);
    std::optional<PropertyValue> back = parsePropertyList(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
  }
}

TEST(PropertyList, DatesBeyondThirtyTwoBitSecondsAreWrittenAsTheNearestOne) {
  // Seconds since 2001 are kept in 32 bits.
  constexpr double reference = 978307200;
  const struct {
    double given;
    double written;
  } cases[] = {
      {-5e9, reference - 2147483648.0},
      {-1169178595.48, reference - 2147483648.0},
      {1e12, reference + 2147483647.0},
  };
  for (const auto& date : cases) {
    for (PropertyListFormat format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
      std::string bytes = serializePropertyList(PropertyValue(Date{date.given}), format);
      std::optional<PropertyValue> back = parsePropertyList(bytes);
      ASSERT_TRUE(back) << date.given;
      EXPECT_EQ(*back, PropertyValue(Date{date.written})) << date.given;
      EXPECT_EQ(serializePropertyList(*back, format), bytes) << date.given;
    }
  }
}

TEST(PropertyList, BooleansAndIntegersStayApart) {
  std::string xml = serializePropertyList(PropertyValue(PropertyDictionary{{"b", true}, {"i", 1}}),
                                          PropertyListFormat::xml);
  EXPECT_NE(xml.find("<true/>"), std::string::npos);
  EXPECT_NE(xml.find("<integer>1</integer>"), std::string::npos);
  std::optional<PropertyValue> back = parsePropertyList(xml);
  ASSERT_TRUE(back);
  const auto& map = *back->get<PropertyDictionary>();
  EXPECT_TRUE(map.at("b").is<bool>());
  EXPECT_TRUE(map.at("i").is<std::int64_t>());
}

TEST(PropertyList, BytesThatAreNoPropertyListGiveNone) {
  for (std::string_view bytes : {"", "garbage", "<plist><dict><key>a</key>", "bplist00"})
    EXPECT_FALSE(parsePropertyList(bytes).has_value()) << bytes;
}

TEST(PropertyList, TextsAreWrittenAsValidUtf8UpToTheirFirstNul) {
  PropertyValue value(PropertyDictionary{{"bad", std::string("a\xff"
                                                             "b")},
                                         {"nul", std::string("ab\0cd", 5)}});
  std::optional<PropertyValue> back =
      parsePropertyList(serializePropertyList(value, PropertyListFormat::binary));
  ASSERT_TRUE(back);
  const auto& map = *back->get<PropertyDictionary>();
  EXPECT_EQ(*map.at("bad").get<std::string>(),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(*map.at("nul").get<std::string>(), "ab");
}

}  // namespace
}  // namespace gareum::platform
