// Icon family files (".icns"): the largest picture of a family this program can draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::ui {

// One picture of a family: PNG bytes as stored, or pixels unpacked from the older packed kinds.
struct IconPicture {
  int width = 0, height = 0;
  std::string png;                    // a PNG-coded entry
  std::vector<std::uint32_t> pixels;  // else premultiplied ARGB, row by row
};

// Whether the bytes begin as an icon family does.
bool isIconFamily(std::string_view bytes);

// The widest entry that is a PNG or a packed 32-bit image (16, 32, 48 or 128 points, with its 8-bit
// mask when the family has one); JPEG 2000 entries are passed over. None for a family that is cut
// short, whose entries run past its end, or that holds no such entry.
std::optional<IconPicture> readIconFamily(std::string_view bytes);

}  // namespace gareum::ui
