// Ranges of a document in UTF-16 units and rectangles on the screen, as the input method exchanges them
// with the client document.
#pragma once

#include <cstdint>
#include <limits>

namespace gareum::platform {

// The location of a range that denotes nothing (the platform's "not found").
inline constexpr std::int64_t notFound = std::numeric_limits<std::int64_t>::max();

// A range of UTF-16 units: `location` and `length`; a location of notFound denotes no range.
struct Range {
  std::int64_t location = notFound;
  std::int64_t length = 0;

  constexpr bool found() const { return location != notFound; }
  constexpr std::int64_t end() const { return location + length; }
  bool operator==(const Range&) const = default;

  // The range that denotes nothing, location and length both notFound, as sent for "no replacement".
  static constexpr Range none() { return {notFound, notFound}; }
};

// A point in global screen coordinates: origin at the bottom left of the main screen, y growing up.
struct ScreenPoint {
  double x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A rectangle in global screen coordinates (origin bottom left, y up).
struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;

  constexpr double minX() const { return x; }
  constexpr double minY() const { return y; }
  constexpr double maxX() const { return x + width; }
  constexpr double maxY() const { return y + height; }
  // All four values zero, as a host that knows no caret position answers.
  constexpr bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
  // The two share some area; a rectangle without width or height intersects nothing.
  constexpr bool intersects(const ScreenRect& other) const {
    return width > 0 && height > 0 && other.width > 0 && other.height > 0 && x < other.maxX() &&
           other.x < maxX() && y < other.maxY() && other.y < maxY();
  }
  constexpr bool contains(ScreenPoint point) const {
    return point.x >= x && point.x < maxX() && point.y >= y && point.y < maxY();
  }
  bool operator==(const ScreenRect&) const = default;
};

}  // namespace gareum::platform
