// A rendered PNG decoded for tests to look at its pixels.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/style.h"

namespace gareum::ui {

// The decoded picture; cairo reads the PNG, so a broken file fails here.
class Picture {
 public:
  explicit Picture(const std::string& png) {
    struct Reader {
      const std::string& bytes;
      std::size_t at = 0;
    } reader{png};
    surface_ = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* from = static_cast<Reader*>(closure);
          if (from->bytes.size() - from->at < length)
            return CAIRO_STATUS_READ_ERROR;
          from->bytes.copy(reinterpret_cast<char*>(data), length, from->at);
          from->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Premultiplied ARGB.
  std::uint32_t pixel(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  int alpha(int x, int y) const { return static_cast<int>(pixel(x, y) >> 24); }
  int red(int x, int y) const { return static_cast<int>((pixel(x, y) >> 16) & 0xff); }
  int blue(int x, int y) const { return static_cast<int>(pixel(x, y) & 0xff); }
  int brightness(int x, int y) const {
    std::uint32_t p = pixel(x, y);
    return static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
  }

 private:
  cairo_surface_t* surface_;
};

// The bounding box of the pixels in `box` (points) darker than `threshold`, in points; an empty box
// when there are none.
inline Rect ink(const Picture& picture, const Rect& box, int threshold = 128, double scale = 1) {
  int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
  for (int y = static_cast<int>(box.y * scale); y < static_cast<int>(box.maxY() * scale); ++y)
    for (int x = static_cast<int>(box.x * scale); x < static_cast<int>(box.maxX() * scale); ++x) {
      if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        continue;
      if (picture.alpha(x, y) < 128 || picture.brightness(x, y) >= threshold)
        continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0)
    return {};
  return {left / scale, top / scale, (right + 1 - left) / scale, (bottom + 1 - top) / scale};
}

}  // namespace gareum::ui
