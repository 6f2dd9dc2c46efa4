// Geometry, fonts, colour roles and text styles of the view tree, in points.
#pragma once

namespace gareum::ui {

struct Point {
  double x = 0, y = 0;
};

struct Size {
  double width = 0, height = 0;
};

// Origin top left, y growing downwards.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
};

struct Insets {
  double top = 0, left = 0, bottom = 0, right = 0;
};
inline Insets uniform(double inset) {
  return {inset, inset, inset, inset};
}

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class Design {
  system,
  monospaced,        // every character as wide as the others
  monospacedDigits,  // the system font with digits of one width
};

struct Font {
  double size = 13;
  Weight weight = Weight::regular;
  Design design = Design::system;
};

// The platform's text styles and the sizes they stand for.
enum class TextStyle {
  largeTitle,
  title1,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption
};
Font styleFont(TextStyle style);

// Colours by role; the renderer turns each into the light or the dark appearance's colour.
enum class Colour {
  label,
  secondary,
  tertiary,
  quaternary,
  placeholder,
  link,
  accent,
  orange,
  red,
  green,
  selection,     // selected content background
  selectedText,  // alternate selected control text
  separator,
  control,  // control background (text fields, grouped form boxes)
  window,   // window background
  bar,      // bar and sidebar material
  popover,  // popover and candidate panel material
};

enum class Appearance { system, light, dark };

enum class Truncation { none, head, middle, tail };
enum class TextAlign { leading, center, trailing };

}  // namespace gareum::ui
