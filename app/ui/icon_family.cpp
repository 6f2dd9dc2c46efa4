// Reading icon family files: the entry table, PNG entries and the packed 32-bit images with masks.
#include "ui/icon_family.h"

#include <array>
#include <cstring>
#include <map>

namespace gareum::ui {

namespace {

constexpr std::string_view kMagic = "icns";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The packed kinds: image type, mask type, side in pixels, bytes before the packed data.
struct Packed {
  std::string_view image, mask;
  int side;
  std::size_t lead;
};
constexpr std::array<Packed, 4> kPacked = {{
    {"is32", "s8mk", 16, 0},
    {"il32", "l8mk", 32, 0},
    {"ih32", "h8mk", 48, 0},
    {"it32", "t8mk", 128, 4},
}};

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The width and height a PNG's header gives; none when it is no PNG.
std::optional<std::pair<int, int>> pngSize(std::string_view data) {
  if (data.size() < 24 || !data.starts_with(kPngSignature) || data.substr(12, 4) != "IHDR")
    return std::nullopt;
  std::uint32_t width = bigEndian(data, 16), height = bigEndian(data, 20);
  if (width == 0 || height == 0 || width > 4096 || height > 4096)
    return std::nullopt;
  return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

// The three colour planes, one after the other, each packed in runs: a byte below 128 is followed by
// that many plus one literal bytes, a byte of 128 or more by one byte repeated that many less 125.
std::optional<std::vector<unsigned char>> unpack(std::string_view data, std::size_t plane) {
  std::vector<unsigned char> out;
  out.reserve(3 * plane);
  for (std::size_t at = 0; out.size() < 3 * plane;) {
    if (at >= data.size())
      return std::nullopt;
    auto lead = static_cast<unsigned char>(data[at++]);
    if (lead < 0x80) {
      std::size_t count = lead + 1u;
      if (data.size() - at < count)
        return std::nullopt;
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
    } else {
      if (at >= data.size())
        return std::nullopt;
      out.insert(out.end(), lead - 125u, static_cast<unsigned char>(data[at++]));
    }
  }
  if (out.size() != 3 * plane)
    return std::nullopt;  // a run ran past the last plane
  return out;
}

std::optional<IconPicture> unpacked(const Packed& kind, std::string_view data, std::string_view mask) {
  const std::size_t plane = static_cast<std::size_t>(kind.side) * static_cast<std::size_t>(kind.side);
  if (data.size() < kind.lead)
    return std::nullopt;
  std::optional<std::vector<unsigned char>> planes = unpack(data.substr(kind.lead), plane);
  if (!planes)
    return std::nullopt;
  const bool masked = mask.size() == plane;
  IconPicture picture;
  picture.width = picture.height = kind.side;
  picture.pixels.resize(plane);
  for (std::size_t at = 0; at < plane; ++at) {
    std::uint32_t alpha = masked ? static_cast<unsigned char>(mask[at]) : 255;
    auto channel = [&](std::size_t which) { return ((*planes)[which * plane + at] * alpha + 127) / 255; };
    picture.pixels[at] = alpha << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
  }
  return picture;
}

}  // namespace

bool isIconFamily(std::string_view bytes) {
  return bytes.size() >= 8 && bytes.starts_with(kMagic);
}

std::optional<IconPicture> readIconFamily(std::string_view bytes) {
  if (!isIconFamily(bytes))
    return std::nullopt;
  std::uint32_t total = bigEndian(bytes, 4);
  if (total < 8 || total > bytes.size())
    return std::nullopt;
  std::map<std::string_view, std::string_view> entries;
  for (std::size_t at = 8; at < total;) {
    if (total - at < 8)
      return std::nullopt;
    std::uint32_t length = bigEndian(bytes, at + 4);
    if (length < 8 || length > total - at)
      return std::nullopt;
    entries.emplace(bytes.substr(at, 4), bytes.substr(at + 8, length - 8));
    at += length;
  }

  std::optional<IconPicture> best;
  auto offer = [&best](std::optional<IconPicture> picture) {
    if (picture && (!best || picture->width > best->width))
      best = std::move(picture);
  };
  for (const auto& [type, data] : entries)
    if (std::optional<std::pair<int, int>> size = pngSize(data))
      offer(IconPicture{size->first, size->second, std::string(data), {}});
  for (const Packed& kind : kPacked)
    if (auto image = entries.find(kind.image); image != entries.end()) {
      auto mask = entries.find(kind.mask);
      offer(unpacked(kind, image->second, mask != entries.end() ? mask->second : std::string_view()));
    }
  return best;
}

}  // namespace gareum::ui
