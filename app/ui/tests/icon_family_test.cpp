// Icon family files: the packed images with their masks, PNG entries, the widest one chosen, and
// families that are cut short or hold nothing drawable.
#include "ui/icon_family.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/render.h"
#include "ui/window.h"

namespace gareum::ui {
namespace {

std::string number(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

std::string entry(std::string_view type, std::string_view data) {
  return std::string(type) + number(static_cast<std::uint32_t>(data.size() + 8)) + std::string(data);
}

std::string family(const std::string& entries) {
  return "icns" + number(static_cast<std::uint32_t>(entries.size() + 8)) + entries;
}

// A 16 × 16 image: red 200 in two repeated runs, green 0, blue counting 0 to 255 in two literal runs.
std::string packed16() {
  std::string planes = std::string("\xff\xc8\xfb\xc8", 4) + std::string("\xff\x00\xfb\x00", 4);
  for (int half = 0; half < 2; ++half) {
    planes += '\x7f';
    for (int at = 0; at < 128; ++at)
      planes += static_cast<char>(half * 128 + at);
  }
  return planes;
}

std::string mask16() {
  std::string mask(256, '\xff');
  mask[0] = '\0';
  mask[1] = '\x80';
  return mask;
}

TEST(IconFamily, PackedImagesTakeTheirMaskAndComePremultiplied) {
  std::optional<IconPicture> picture =
      readIconFamily(family(entry("is32", packed16()) + entry("s8mk", mask16())));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 16);
  EXPECT_EQ(picture->height, 16);
  EXPECT_TRUE(picture->png.empty());
  ASSERT_EQ(picture->pixels.size(), 256u);
  EXPECT_EQ(picture->pixels[0], 0u);
  EXPECT_EQ(picture->pixels[1], (0x80u << 24) | (100u << 16) | (0u << 8) | 1u);
  EXPECT_EQ(picture->pixels[200], (0xffu << 24) | (200u << 16) | 200u);
  // Without a mask every pixel is opaque.
  picture = readIconFamily(family(entry("is32", packed16())));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels[0], (0xffu << 24) | (200u << 16));
}

TEST(IconFamily, TheWidestDrawableEntryIsChosen) {
  auto swatch = panel({32, 32});
  swatch->add(stack(Axis::vertical))->background = Colour::red;
  const std::string png = render(*swatch).png;
  ASSERT_FALSE(png.empty());
  const std::string jpeg2000 = std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) + std::string(40, '\0');
  std::optional<IconPicture> picture =
      readIconFamily(family(entry("is32", packed16()) + entry("ic05", png) + entry("ic09", jpeg2000)));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 32);
  EXPECT_EQ(picture->png, png);
}

TEST(IconFamily, FamiliesCutShortOrWithNothingDrawableGiveNone) {
  const std::string good = family(entry("is32", packed16()));
  const struct {
    std::string what, bytes;
  } cases[] = {
      {"empty", ""},
      {"another kind of file", "\x89PNG\r\n\x1a\nxxxxxxxx"},
      {"longer than the file says", "icns" + number(400) + good.substr(8)},
      {"entry past the family's end", "icns" + number(24) + "is32" + number(300) + std::string(8, '\0')},
      {"entry shorter than its header", family("is32" + number(4))},
      {"packed image cut short", family(entry("is32", packed16().substr(0, 100)))},
      {"a run past the last plane",
       family(entry("is32", std::string("\xff\xc8\xfb\xc8\xff\x00\xfb\x00\xff\x05\xff\x05", 12)))},
      {"only JPEG 2000", family(entry("ic09", std::string("\0\0\0\x0cjP  ", 8)))},
  };
  for (const auto& each : cases)
    EXPECT_FALSE(readIconFamily(each.bytes)) << each.what;
  EXPECT_TRUE(readIconFamily(good));
}

}  // namespace
}  // namespace gareum::ui
