// The system symbols the renderer draws: one small vector drawing per name, in a unit square.
#include <cairo.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "ui/render_canvas.h"

namespace gareum::ui::paint {

namespace {

// Every drawing below works in a square of side 1, origin top left, y down.
using Draw = void (*)(cairo_t*, const Rgba&);

void colour(cairo_t* cairo, const Rgba& rgba) {
  cairo_set_source_rgba(cairo, rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

// The width is a fraction of the symbol's side: 0.08 in a 20-point square is 1.6 points. Stroking
// uses up the path, so a shape that also needs filling must be built again.
void stroke(cairo_t* cairo, const Rgba& rgba, double width) {
  colour(cairo, rgba);
  cairo_set_line_width(cairo, width);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cairo);
}

// Fills every sub-path gathered so far in one go, then leaves the path empty.
void fill(cairo_t* cairo, const Rgba& rgba) {
  colour(cairo, rgba);
  cairo_fill(cairo);
}

// The new sub-path keeps cairo from drawing a line from the previous point, so several circles can
// be gathered before one fill or stroke.
void circle(cairo_t* cairo, double x, double y, double radius) {
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x, y, radius, 0, 2 * kPi);
}

// Leaves the current point at the second end, so a cairo_line_to can carry on from there.
void segment(cairo_t* cairo, double x1, double y1, double x2, double y2) {
  cairo_move_to(cairo, x1, y1);
  cairo_line_to(cairo, x2, y2);
}

// Unlike Canvas::rounded it does not limit the radius, which must be at most half the shorter
// side. The "mic" capsule sits right at that limit, 0.12 on a width of 0.24.
void roundedBox(cairo_t* cairo, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x + width - radius, y + radius, radius, -kPi / 2, 0);
  cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, kPi / 2);
  cairo_arc(cairo, x + radius, y + height - radius, radius, kPi / 2, kPi);
  cairo_arc(cairo, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cairo);
}

// The mark has a fixed place in the middle of the unit square. It strokes whatever path is pending
// along with its own, so callers finish their circle first.
void check(cairo_t* cairo, const Rgba& rgba, double width) {
  cairo_move_to(cairo, 0.3, 0.52);
  cairo_line_to(cairo, 0.45, 0.67);
  cairo_line_to(cairo, 0.71, 0.36);
  stroke(cairo, rgba, width);
}

// A four-pointed star with curved sides.
void star(cairo_t* cairo, double x, double y, double size) {
  // Both control points of each side coincide close to the centre, which pulls the side inwards.
  // The closed path is left for the caller, so several stars can share one fill.
  cairo_move_to(cairo, x, y - size);
  cairo_curve_to(cairo, x + size * 0.15, y - size * 0.15, x + size * 0.15, y - size * 0.15, x + size, y);
  cairo_curve_to(cairo, x + size * 0.15, y + size * 0.15, x + size * 0.15, y + size * 0.15, x, y + size);
  cairo_curve_to(cairo, x - size * 0.15, y + size * 0.15, x - size * 0.15, y + size * 0.15, x - size, y);
  cairo_curve_to(cairo, x - size * 0.15, y - size * 0.15, x - size * 0.15, y - size * 0.15, x, y - size);
  cairo_close_path(cairo);
}

// An arc of the circle about (0.5, 0.5) ending in an arrowhead that points on along it.
void arrowArc(cairo_t* cairo, const Rgba& rgba, double from, double to) {
  const double radius = 0.32;
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, 0.5, 0.5, radius, from, to);
  // The shaft is stroked before the head is built; that empties the path, so the fill below covers
  // the triangle alone.
  stroke(cairo, rgba, 0.08);
  // With y down, growing angles run clockwise, and along is the direction of travel at the end.
  // For to = 0 the arc ends at (0.82, 0.5), the tip lands at (0.82, 0.64) and the base runs from x
  // 0.93 to 0.71.
  double x = 0.5 + radius * std::cos(to), y = 0.5 + radius * std::sin(to);
  double along[2] = {-std::sin(to), std::cos(to)}, out[2] = {std::cos(to), std::sin(to)};
  cairo_move_to(cairo, x + along[0] * 0.14, y + along[1] * 0.14);
  cairo_line_to(cairo, x + out[0] * 0.11, y + out[1] * 0.11);
  cairo_line_to(cairo, x - out[0] * 0.11, y - out[1] * 0.11);
  cairo_close_path(cairo);
  fill(cairo, rgba);
}

// Used for marks on top of a filled shape, whatever the ink or the appearance.
const Rgba kWhite{1, 1, 1, 1};

// The name views a string literal, so it stays valid for the whole run. The drawing is a plain
// function pointer, so its lambda cannot capture anything.
struct Symbol {
  std::string_view name;
  Draw draw;
};

// Each drawing starts with an empty path in the unit square and has to stroke or fill all it
// builds. Names must be unique, as drawSymbol stops at the first match. A new entry shows up in
// drawnSymbols by itself.
const Symbol kSymbols[] = {
    {"info.circle",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.5, 0.5, 0.42);
       stroke(c, ink, 0.08);
       circle(c, 0.5, 0.3, 0.06);
       fill(c, ink);
       segment(c, 0.5, 0.44, 0.5, 0.74);
       stroke(c, ink, 0.1);
     }},
    {"exclamationmark.triangle.fill",
     [](cairo_t* c, const Rgba& ink) {
       cairo_move_to(c, 0.5, 0.08);
       cairo_line_to(c, 0.96, 0.9);
       cairo_line_to(c, 0.04, 0.9);
       cairo_close_path(c);
       // The ink goes down first; the white mark would vanish beneath it in the other order.
       fill(c, ink);
       segment(c, 0.5, 0.36, 0.5, 0.6);
       stroke(c, kWhite, 0.1);
       circle(c, 0.5, 0.76, 0.06);
       fill(c, kWhite);
     }},
    {"exclamationmark.circle.fill",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.5, 0.5, 0.46);
       fill(c, ink);
       segment(c, 0.5, 0.26, 0.5, 0.56);
       stroke(c, kWhite, 0.11);
       circle(c, 0.5, 0.74, 0.065);
       fill(c, kWhite);
     }},
    {"checkmark", [](cairo_t* c, const Rgba& ink) { check(c, ink, 0.12); }},
    {"checkmark.circle",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.5, 0.5, 0.42);
       stroke(c, ink, 0.08);
       check(c, ink, 0.09);
     }},
    {"checkmark.circle.fill",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.5, 0.5, 0.46);
       fill(c, ink);
       check(c, kWhite, 0.1);
     }},
    {"power",
     [](cairo_t* c, const Rgba& ink) {
       cairo_new_sub_path(c);
       // The angles leave 0.65 radians, about 37 degrees, open on either side of the top. The arc
       // runs clockwise from the right of that gap, through the bottom, to its left, and the stem
       // stands in the opening.
       cairo_arc(c, 0.5, 0.55, 0.34, -kPi / 2 + 0.65, 3 * kPi / 2 - 0.65);
       stroke(c, ink, 0.09);
       segment(c, 0.5, 0.1, 0.5, 0.5);
       stroke(c, ink, 0.09);
     }},
    {"character.cursor.ibeam",
     [](cairo_t* c, const Rgba& ink) {
       cairo_move_to(c, 0.1, 0.82);
       cairo_line_to(c, 0.35, 0.18);
       cairo_line_to(c, 0.6, 0.82);
       // A separate sub-path for the crossbar, stroked together with the two legs.
       segment(c, 0.2, 0.6, 0.5, 0.6);
       stroke(c, ink, 0.08);
       segment(c, 0.82, 0.14, 0.82, 0.86);
       segment(c, 0.72, 0.14, 0.92, 0.14);
       segment(c, 0.72, 0.86, 0.92, 0.86);
       stroke(c, ink, 0.07);
     }},
    {"text.badge.checkmark",
     [](cairo_t* c, const Rgba& ink) {
       segment(c, 0.08, 0.22, 0.78, 0.22);
       segment(c, 0.08, 0.42, 0.78, 0.42);
       // The last line stops at 0.4 to stay clear of the badge, whose left edge is at 0.72 - 0.24
       // = 0.48.
       segment(c, 0.08, 0.62, 0.4, 0.62);
       stroke(c, ink, 0.08);
       circle(c, 0.72, 0.72, 0.24);
       fill(c, ink);
       // Drawn by hand because check has fixed coordinates for the full square, not for a badge in
       // the corner.
       cairo_move_to(c, 0.61, 0.73);
       cairo_line_to(c, 0.69, 0.81);
       cairo_line_to(c, 0.83, 0.64);
       stroke(c, kWhite, 0.07);
     }},
    {"keyboard",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.05, 0.22, 0.9, 0.56, 0.1);
       stroke(c, ink, 0.07);
       for (double y : {0.38, 0.52})
         for (double x : {0.2, 0.35, 0.5, 0.65, 0.8}) {
           // The offsets are half a key's size, so the loop values are key centres.
           cairo_rectangle(c, x - 0.04, y - 0.035, 0.08, 0.07);
           fill(c, ink);
         }
       segment(c, 0.3, 0.66, 0.7, 0.66);
       stroke(c, ink, 0.07);
     }},
    {"app.badge",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.08, 0.2, 0.68, 0.68, 0.18);
       stroke(c, ink, 0.08);
       circle(c, 0.78, 0.22, 0.15);
       fill(c, ink);
     }},
    {"book",
     [](cairo_t* c, const Rgba& ink) {
       for (double side : {0.1, 0.9}) {
         cairo_move_to(c, 0.5, 0.28);
         cairo_curve_to(c, 0.38, 0.2, 0.22, 0.18, side, 0.2);
         cairo_line_to(c, side, 0.78);
         cairo_curve_to(c, 0.22 + (side - 0.1) * 0.7, 0.76, 0.38 + (side - 0.1) * 0.3, 0.78, 0.5, 0.86);
         cairo_close_path(c);
       }
       segment(c, 0.5, 0.28, 0.5, 0.86);
       stroke(c, ink, 0.07);
     }},
    {"arrow.triangle.2.circlepath",
     [](cairo_t* c, const Rgba& ink) {
       // The two arcs are half a turn apart. Each ends 0.8 radians before the other starts; the
       // head takes up about 0.14 / 0.32 = 0.44 of that, so a gap remains.
       arrowArc(c, ink, kPi + 0.35, 2 * kPi - 0.45);
       arrowArc(c, ink, 0.35, kPi - 0.45);
     }},
    {"sparkles",
     [](cairo_t* c, const Rgba& ink) {
       star(c, 0.42, 0.56, 0.36);
       star(c, 0.8, 0.2, 0.16);
       star(c, 0.8, 0.82, 0.1);
       fill(c, ink);
     }},
    {"wrench.and.screwdriver",
     [](cairo_t* c, const Rgba& ink) {
       segment(c, 0.18, 0.82, 0.58, 0.42);
       stroke(c, ink, 0.08);
       segment(c, 0.6, 0.4, 0.84, 0.16);
       stroke(c, ink, 0.17);
       segment(c, 0.32, 0.32, 0.8, 0.8);
       stroke(c, ink, 0.1);
       cairo_new_sub_path(c);
       // Three quarters of a circle, leaving open the lower right quarter, which faces the shaft
       // starting at (0.32, 0.32).
       cairo_arc(c, 0.24, 0.24, 0.14, kPi * 0.5, kPi * 2.0);
       stroke(c, ink, 0.08);
     }},
    {"eye",
     [](cairo_t* c, const Rgba& ink) {
       cairo_move_to(c, 0.05, 0.5);
       // The two curves share their end points at the corners and mirror each other about y 0.5.
       cairo_curve_to(c, 0.3, 0.14, 0.7, 0.14, 0.95, 0.5);
       cairo_curve_to(c, 0.7, 0.86, 0.3, 0.86, 0.05, 0.5);
       cairo_close_path(c);
       stroke(c, ink, 0.07);
       circle(c, 0.5, 0.5, 0.15);
       fill(c, ink);
     }},
    {"gearshape",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.5, 0.5, 0.22);
       stroke(c, ink, 0.09);
       for (int tooth = 0; tooth < 8; ++tooth) {
         double angle = tooth * kPi / 4;
         // Eight teeth, 45 degrees apart. Their round caps add 0.065 at each end, so they reach in
         // to 0.245, overlapping the ring's outer edge at 0.265, and out to 0.495, just within the
         // square.
         segment(c, 0.5 + 0.31 * std::cos(angle), 0.5 + 0.31 * std::sin(angle), 0.5 + 0.43 * std::cos(angle),
                 0.5 + 0.43 * std::sin(angle));
       }
       stroke(c, ink, 0.13);
     }},
    {"macwindow",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.07, 0.15, 0.86, 0.7, 0.08);
       segment(c, 0.07, 0.34, 0.93, 0.34);
       stroke(c, ink, 0.07);
       // The dots sit between the top edge at 0.15 and the divider at 0.34. They are gathered
       // after the stroke, so only they are filled.
       for (double x : {0.18, 0.27, 0.36})
         circle(c, x, 0.25, 0.035);
       fill(c, ink);
     }},
    {"hand.raised",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.26, 0.46, 0.52, 0.44, 0.16);
       stroke(c, ink, 0.07);
       // The heights of the fingertips; y runs down, so 0.1 is the longest finger. Each finger
       // starts at 0.5, inside the palm whose top is at 0.46, so they join.
       const double tips[] = {0.2, 0.1, 0.13, 0.24};
       for (int finger = 0; finger < 4; ++finger)
         segment(c, 0.34 + finger * 0.12, 0.5, 0.34 + finger * 0.12, tips[finger]);
       segment(c, 0.27, 0.64, 0.12, 0.46);
       stroke(c, ink, 0.09);
     }},
    {"stethoscope",
     [](cairo_t* c, const Rgba& ink) {
       cairo_move_to(c, 0.22, 0.1);
       cairo_line_to(c, 0.22, 0.42);
       // The negative direction goes from the left through the bottom to the right, making a U. A
       // plain cairo_arc would pass over the top. The lowest point is 0.42 + 0.18 = 0.6, where the
       // tube below begins.
       cairo_arc_negative(c, 0.4, 0.42, 0.18, kPi, 0);
       cairo_line_to(c, 0.58, 0.1);
       segment(c, 0.4, 0.6, 0.4, 0.82);
       // Continues from the end of the segment, so the tube turns towards the chest piece in one
       // line.
       cairo_line_to(c, 0.66, 0.82);
       stroke(c, ink, 0.07);
       circle(c, 0.76, 0.72, 0.11);
       stroke(c, ink, 0.07);
     }},
    {"figure.wave",
     [](cairo_t* c, const Rgba& ink) {
       circle(c, 0.45, 0.16, 0.09);
       fill(c, ink);
       segment(c, 0.45, 0.3, 0.45, 0.62);
       segment(c, 0.45, 0.62, 0.32, 0.9);
       segment(c, 0.45, 0.62, 0.58, 0.9);
       segment(c, 0.45, 0.38, 0.2, 0.52);
       segment(c, 0.45, 0.38, 0.72, 0.18);
       stroke(c, ink, 0.08);
     }},
    {"rectangle.dashed.badge.record",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.05, 0.18, 0.74, 0.58, 0.08);
       const double dashes[] = {0.1, 0.07};
       cairo_set_dash(c, dashes, 2, 0);
       stroke(c, ink, 0.07);
       cairo_set_dash(c, nullptr, 0, 0);
       circle(c, 0.78, 0.74, 0.18);
       fill(c, ink);
     }},
    {"video",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.05, 0.28, 0.6, 0.44, 0.08);
       fill(c, ink);
       cairo_move_to(c, 0.7, 0.5);
       cairo_line_to(c, 0.95, 0.3);
       cairo_line_to(c, 0.95, 0.7);
       cairo_close_path(c);
       fill(c, ink);
     }},
    {"mic",
     [](cairo_t* c, const Rgba& ink) {
       roundedBox(c, 0.38, 0.08, 0.24, 0.52, 0.12);
       fill(c, ink);
       cairo_new_sub_path(c);
       // From 0 to pi with y down the arc hangs below the capsule. Its bottom, 0.42 + 0.24 = 0.66,
       // is where the stand starts.
       cairo_arc(c, 0.5, 0.42, 0.24, 0, kPi);
       segment(c, 0.5, 0.66, 0.5, 0.86);
       segment(c, 0.36, 0.88, 0.64, 0.88);
       stroke(c, ink, 0.07);
     }},
    {"ellipsis",
     [](cairo_t* c, const Rgba& ink) {
       for (double x : {0.22, 0.5, 0.78})
         circle(c, x, 0.5, 0.075);
       fill(c, ink);
     }},
};

}  // namespace

// Names must match exactly. Translate and scale map the unit square onto the given one: in a
// square of side 16 at (10, 20), the point (0.5, 0.5) lands at (18, 28). The restore undoes the
// transformation, colour and line settings.
bool drawSymbol(cairo_t* cairo, std::string_view name, const Rect& square, const Rgba& ink) {
  for (const Symbol& symbol : kSymbols) {
    if (symbol.name != name)
      continue;
    cairo_save(cairo);
    cairo_translate(cairo, square.x, square.y);
    cairo_scale(cairo, square.width, square.height);
    // The path is not part of what cairo_save keeps, so one left by the caller would otherwise
    // join the symbol's first stroke or fill.
    cairo_new_path(cairo);
    symbol.draw(cairo, ink);
    cairo_restore(cairo);
    return true;
  }
  // Nothing has been drawn at this point, so Canvas::symbol can put its placeholder there instead.
  return false;
}

// Built on the first call and kept. "app" is added by hand because Canvas::symbol draws it without
// the table.
const std::vector<std::string_view>& drawnSymbols() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all{"app"};
    for (const Symbol& symbol : kSymbols)
      all.push_back(symbol.name);
    return all;
  }();
  return names;
}

}  // namespace gareum::ui::paint
