// Property-list values through their XML and binary forms, and the lists that read as none.
#include "platform/property_list_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gareum::platform {
namespace {

// Sends property-list values through serializePropertyList and parsePropertyList, in XML and
// binary, and checks that what cannot be written or read comes back as none. The tests on dates,
// texts and nesting start from a value and compare what is read back. The tests on malformed lists
// start from bytes: binaryList joins objects made with bigEndian and reference into a complete
// binary file, and nestedBinary and chainMetFromItsEnd use it to build deep or shared structures
// that need exact control over object numbers.
PropertyValue sample() {
  // A list inside a dictionary inside the root, so that containers are tested within containers
  // and with text outside ASCII.
  PropertyDictionary nested{{"list", PropertyValue(propertyArray({"a", "가름"}))}};
  // The values sit where a format could lose something: an integer past 32 bits, markup characters
  // that XML must escape, and bytes that include NUL, hence the explicit length 3. The date has
  // whole seconds because XML dates carry no fraction.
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
    std::optional<std::string> bytes = serializePropertyList(sample(), format);
    ASSERT_TRUE(bytes);
    std::optional<PropertyValue> back = parsePropertyList(*bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
  }
}

TEST(PropertyList, DatesBeyondThirtyTwoBitSecondsAreWrittenAsTheNearestOne) {
  // Seconds since 2001 are kept in 32 bits.
  constexpr double reference = 978307200;
  // Both columns are seconds since 1970. -5e9 lies 5978307200 seconds before 2001, past the 32-bit
  // minimum, so it becomes 978307200 - 2147483648 = -1169176448. The second case is only about
  // 2147 seconds beyond that bound, and 1e12 is cut to 3125790847.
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
      std::string bytes = serializePropertyList(PropertyValue(Date{date.given}), format).value();
      std::optional<PropertyValue> back = parsePropertyList(bytes);
      ASSERT_TRUE(back) << date.given;
      EXPECT_EQ(*back, PropertyValue(Date{date.written})) << date.given;
      // Writing the limited date again must change nothing, so a list that is read and saved
      // repeatedly keeps the same bytes.
      EXPECT_EQ(serializePropertyList(*back, format), bytes) << date.given;
    }
  }
}

TEST(PropertyList, BinaryDatesReadBackToTheMicrosecondAndWriteBackTheSame) {
  constexpr double reference = 978307200;
  const struct {
    double given;
    double read;  // within a microsecond: libplist cuts its reading to a whole one
  } cases[] = {
      {1709647629.9957271, 1709647629.995727}, {1735632309.5, 1735632309.5},
      {reference - 10.25, reference - 10.25},  // before 2001, with a fraction
      {reference - 0.25, reference},           // libplist cannot tell this second from the one after
      {reference - 0.75, reference - 1},
  };
  for (const auto& date : cases) {
    std::string bytes =
        serializePropertyList(PropertyValue(Date{date.given}), PropertyListFormat::binary).value();
    std::optional<PropertyValue> back = parsePropertyList(bytes);
    ASSERT_TRUE(back) << date.given;
    // Cutting to a whole microsecond can lose almost 1e-6, and doubles near 1.7e9 are about 2.4e-7
    // apart, so the tolerance is a little more than one microsecond.
    EXPECT_NEAR(back->get<Date>()->secondsSince1970, date.read, 1.5e-6) << std::fixed << date.given;
    // This holds even where the value read differs from the one given: a quarter second before
    // 2001 reads as 2001 itself, yet both must give the same bytes.
    EXPECT_EQ(serializePropertyList(*back, PropertyListFormat::binary), bytes) << std::fixed << date.given;
  }
}

TEST(PropertyList, BooleansAndIntegersStayApart) {
  std::string xml =
      serializePropertyList(PropertyValue(PropertyDictionary{{"b", true}, {"i", 1}}), PropertyListFormat::xml)
          .value();
  EXPECT_NE(xml.find("<true/>"), std::string::npos);
  EXPECT_NE(xml.find("<integer>1</integer>"), std::string::npos);
  std::optional<PropertyValue> back = parsePropertyList(xml);
  ASSERT_TRUE(back);
  const auto& map = *back->get<PropertyDictionary>();
  // The stored type is checked, not just the value: a true that came back as the integer 1 would
  // change its meaning for whoever reads the setting.
  EXPECT_TRUE(map.at("b").is<bool>());
  EXPECT_TRUE(map.at("i").is<std::int64_t>());
}

TEST(PropertyList, BytesThatAreNoPropertyListGiveNone) {
  // The last two are cut short: the XML never closes its elements, and the binary one has its
  // header but no trailer to find the objects with.
  for (std::string_view bytes : {"", "garbage", "<plist><dict><key>a</key>", "bplist00"})
    EXPECT_FALSE(parsePropertyList(bytes).has_value()) << bytes;
}

TEST(PropertyList, TextsAreWrittenAsValidUtf8AndATextOrKeyWithNulIsRefused) {
  // The literal is split because a hex escape takes in every hex digit that follows, so "\xffb"
  // would be a single escape instead of the byte FF and the letter b.
  PropertyValue bad(PropertyDictionary{{"bad", std::string("a\xff"
                                                           "b")}});
  std::optional<PropertyValue> back =
      parsePropertyList(serializePropertyList(bad, PropertyListFormat::binary).value());
  ASSERT_TRUE(back);
  // The lone byte FF is no UTF-8, so it is written as U+FFFD, the three bytes EF BF BD, and its
  // neighbours stay.
  EXPECT_EQ(*back->get<PropertyDictionary>()->at("bad").get<std::string>(),
            "a\xEF\xBF\xBD"
            "b");

  // NUL appears in a value, in a key and two arrays down, so the search has to go through keys and
  // nested containers. The explicit lengths keep the strings from ending at the NUL.
  const PropertyValue refused[] = {
      PropertyValue(PropertyDictionary{{"nul", std::string("ab\0cd", 5)}}),
      PropertyValue(PropertyDictionary{{std::string("k\0ey", 4), true}}),
      PropertyValue(PropertyArray{PropertyValue(propertyArray({"a", std::string(1, '\0')}))}),
  };
  for (const PropertyValue& value : refused) {
    for (PropertyListFormat format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
      EXPECT_FALSE(serializePropertyList(value, format));
      // A missing reason becomes an empty string, which fails the match instead of reading an
      // empty optional.
      EXPECT_THAT(unwritablePropertyList(value, format).value_or(""), ::testing::HasSubstr("U+0000"));
    }
  }
}

// Big-endian bytes of a number.
std::string bigEndian(std::uint64_t number, int width) {
  std::string bytes;
  // The highest byte goes first: 0x1234 with width 2 is shifted by 8 to give 12, then by 0 to give
  // 34. Width 8 starts at shift 56, still within the 64-bit number.
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>(number >> shift));
  return bytes;
}

// The four bytes must agree with the reference size that binaryList writes in its trailer.
std::string reference(std::size_t index) {
  return bigEndian(index, 4);
}

// A binary list of `objects` (each its marker and contents, references four bytes wide), the first
// at the root.
std::string binaryList(const std::vector<std::string>& objects) {
  std::string bytes = "bplist00";
  std::vector<std::size_t> offsets;
  for (const std::string& object : objects) {
    // The offset is taken before the object is appended, so the first is 8, just past the header.
    offsets.push_back(bytes.size());
    bytes += object;
  }
  const std::size_t table = bytes.size();
  for (std::size_t offset : offsets)
    bytes += bigEndian(offset, 4);
  // The 32-byte trailer: six zero bytes, the sizes of an offset and of a reference, then the
  // object count, the root's index 0 and the position of the offset table.
  return bytes + std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) + bigEndian(0, 8) +
         bigEndian(table, 8);
}

// Arrays `levels` deep, each holding the next one `width` times.
std::string nestedBinary(std::size_t levels, int width) {
  std::vector<std::string> objects;
  for (std::size_t level = 0; level < levels; ++level) {
    // The low four bits of the marker hold the count, so width must stay below 15, which announces
    // a separate count. One level of width 2 gives A2, two references to object 1, and object 1 is
    // the true value appended last.
    std::string array(1, static_cast<char>(0xA0 + width));
    for (int copy = 0; copy < width; ++copy)
      array += reference(level + 1);
    objects.push_back(array);
  }
  objects.emplace_back("\x09");
  return binaryList(objects);
}

// A chain of arrays `levels` long whose links the root holds too, the last link first: each link is
// first met one level down, yet the chain nests `levels` deep.
std::string chainMetFromItsEnd(std::size_t levels) {
  // The count does not fit in the marker, so AF is followed by 11, a two-byte integer; levels must
  // fit in those two bytes.
  std::string root = "\xAF\x11" + bigEndian(levels, 2);
  // With three levels the root refers to 3, 2, 1, while object 1 holds 2 and 2 holds 3, the true
  // value. A depth noted only when an object is first met would miss the path through all of them.
  for (std::size_t link = levels; link >= 1; --link)
    root += reference(link);
  std::vector<std::string> objects = {root};
  for (std::size_t link = 1; link < levels; ++link)
    objects.push_back("\xA1" + reference(link + 1));
  objects.emplace_back("\x09");
  return binaryList(objects);
}

std::string nestedXml(std::size_t levels) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (std::size_t level = 0; level < levels; ++level)
    xml += "<array>";
  xml += "<true/>";
  for (std::size_t level = 0; level < levels; ++level)
    xml += "</array>";
  return xml + "</plist>";
}

using namespace std::string_literals;

TEST(PropertyList, ListsTheLibraryWouldMisreadOrFailOnReadAsNone) {
  // One pair, its key in object 1 and its value in object 2; the cases using it supply those two
  // objects in that order.
  const std::string dictionary = "\xD1"s + reference(1) + reference(2);
  const struct {
    const char* what;
    // A std::string with its own length, since many cases contain NUL bytes that would end a C
    // string early.
    std::string bytes;
  } cases[] = {
      // What a Python script writes for {"é\0": True}: libplist asserts on the key.
      {"UTF-16 key holding U+0000", "bplist00\xd1\x01\x02\x62\x00\xe9\x00\x00\x09\x08\x0b\x10"s +
                                        std::string(6, '\0') + "\x01\x01" + bigEndian(3, 8) +
                                        bigEndian(0, 8) + bigEndian(0x11, 8)},
      {"ASCII key holding NUL", binaryList({dictionary, "\x53k\0x"s, "\x09"})},
      {"UTF-16 text holding U+0000", binaryList({dictionary, "\x51k", "\x62\x00\x61\x00\x00"s})},
      {"ASCII text holding NUL", binaryList({dictionary, "\x51k", "\x53\x61\0b"s})},
      {"key that is no text", binaryList({dictionary, "\x10\x01", "\x09"})},
      {"XML text holding NUL", "<plist><dict><key>k</key><string>a\0b</string></dict></plist>"s},
      {"XML key holding NUL", "<plist><dict><key>k\0x</key><true/></dict></plist>"s},
      {"a cycle", binaryList({"\xA1"s + reference(0)})},
      {"a reference past the objects", binaryList({"\xA1"s + reference(1)})},
      {"binary arrays 600 deep", nestedBinary(600, 1)},
      {"a chain 600 deep met link by link from the top", chainMetFromItsEnd(600)},
      // Shared objects are built once for every reference: two to the power of sixty values.
      {"shared arrays doubling sixty times", nestedBinary(60, 2)},
      // libplist frees what it read by recursion, and runs out of stack.
      {"XML arrays 300000 deep", nestedXml(300000)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parsePropertyList(c.bytes), std::nullopt) << c.what;
}

TEST(PropertyList, NestingReadsAndWritesUpToItsBoundAndSharedObjectsRead) {
  for (PropertyListFormat format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    PropertyValue value(true);
    for (int level = 0; level < kPropertyListDepth; ++level)
      value = PropertyValue(PropertyArray{value});
    std::optional<std::string> bytes = serializePropertyList(value, format);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(parsePropertyList(*bytes), value);
    // One more array around a value that was just accepted is refused, which pins the bound from
    // both sides.
    EXPECT_FALSE(serializePropertyList(PropertyValue(PropertyArray{value}), format));
  }
  EXPECT_TRUE(parsePropertyList(nestedBinary(kPropertyListDepth, 1)));
  EXPECT_FALSE(parsePropertyList(nestedBinary(kPropertyListDepth + 1, 1)));
  // Ten doublings make 2047 values of one object each.
  std::optional<PropertyValue> shared = parsePropertyList(nestedBinary(10, 2));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->get<PropertyArray>()->size(), 2u);
}

}  // namespace
}  // namespace gareum::platform
