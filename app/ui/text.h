// Text set with pango: the fonts of the view tree and the layouts that measure and draw its text.
#pragma once

#include <pango/pango.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/style.h"

namespace gareum::ui::text {

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

// One piece of text to set. Without a width a layout is one line per paragraph; with one it wraps
// there, or, when not wrapping, truncates there.
struct Spec {
  std::string_view text;
  Font font;
  bool wraps = false;
  int maxLines = 0;
  Truncation truncation = Truncation::none;
  TextAlign alignment = TextAlign::leading;
  double width = -1;
  const std::vector<Span>* spans = nullptr;
  bool underline = false;
  // Colours of the spans' roles, when drawing.
  std::function<Rgba(Colour)> colours;
};

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const;
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The families a font design is set in: fonts-nanum for Hangul, DejaVu for the rest.
const char* families(Design design);
// The family a backslash is set in: the Nanum fonts draw U+005C as a won sign.
const char* backslashFamily(Design design);

// Sets a context up for the view tree: unhinted metrics and unrounded glyph positions, so that
// text measures the same at every scale.
void configure(PangoContext* context);
// The context layout measures with, one per thread: one unit is one point.
PangoContext* measuringContext();

LayoutPtr layout(PangoContext* context, const Spec& spec);
// The size the text takes, in whole points.
Size measure(const Spec& spec);
// The size of one line of plain text in the font.
Size measure(std::string_view text, const Font& font);

}  // namespace gareum::ui::text

namespace gareum::ui {
struct Node;
}

namespace gareum::ui::text {

// A label's text with its font and style; the caller sets the width.
Spec labelSpec(const Node& label);
// The font a control's title is set in: a small control's default font is 11 points.
Font controlFont(const Node& control);
// The height of one line of the font.
double lineHeight(const Font& font);

}  // namespace gareum::ui::text
