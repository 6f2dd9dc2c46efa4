// The renderer's canvas: the appearance's colours and the shapes, text and symbols it draws.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/text.h"

namespace gareum::ui::paint {

using text::Rgba;

inline constexpr double kPi = 3.14159265358979323846;

struct Palette {
  Rgba roles[17];
  Rgba border;   // control outlines
  Rgba face;     // push buttons, check boxes, pop-ups
  Rgba grouped;  // the boxes of a grouped form
  Rgba stripe;   // the other row of alternating table rows
  Rgba dim;      // behind a sheet
  Rgba shadow;
};

// The light or the dark appearance.
const Palette& palette(bool dark);

Rect inset(const Rect& rect, double dx, double dy);
Rect intersect(const Rect& a, const Rect& b);

// Draws on a cairo context in points; counts the glyphs of every text it sets that no font had.
class Canvas {
 public:
  Canvas(cairo_t* cairo, bool dark);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int unknownGlyphs() const { return unknown_; }
  // The symbol names drawn as a placeholder because the renderer has no drawing of them.
  const std::vector<std::string>& placeholders() const { return placeholders_; }

  Rgba role(Colour colour) const;
  void source(const Rgba& colour);
  void rounded(const Rect& rect, double radius);
  void fill(const Rect& rect, const Rgba& colour, double radius = 0);
  void outline(const Rect& rect, const Rgba& colour, double radius = 0);
  // A control's face: filled, outlined, with a faint shadow under it.
  void face(const Rect& rect, const Rgba& colour, double radius);
  void line(double x1, double y1, double x2, double y2, const Rgba& colour, double width = 1);
  // Draws the text with its top left at (x, y) and gives its size.
  Size draw(text::Spec spec, double x, double y, const Rgba& colour);
  // One line of text in the box, centred vertically, placed by its alignment, cut at the box's width.
  void textLine(std::string_view content,
                const Font& font,
                const Rect& box,
                const Rgba& colour,
                TextAlign alignment = TextAlign::leading,
                bool underline = false);
  void checkMark(const Rect& box, const Rgba& colour);
  void chevrons(const Rect& box, const Rgba& colour);
  void magnifier(double x, double y, const Rgba& colour);
  // The symbols the tree names; any other name draws a plain rounded square and is noted.
  void symbol(std::string_view name, const Rect& box, const Rgba& colour);
  // A PNG image, or the largest picture of an icon family file, scaled into the box; nothing when it
  // cannot be read.
  void picture(const Image& image, const Rect& box);

 protected:
  cairo_t* cairo_;
  const Palette& colours_;

 private:
  PangoContext* context_;
  int unknown_ = 0;
  std::vector<std::string> placeholders_;
};

// Draws the named symbol (other than "app") in the square; false when there is no drawing of it.
bool drawSymbol(cairo_t* cairo, std::string_view name, const Rect& square, const Rgba& ink);
// Every symbol name the renderer draws.
const std::vector<std::string_view>& drawnSymbols();

}  // namespace gareum::ui::paint
