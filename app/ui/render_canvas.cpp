// The renderer's canvas: colours of the two appearances, shapes, text set with pango, and symbols.
#include "ui/render_canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ui/icon_family.h"

namespace gareum::ui::paint {

namespace {

// Cairo pulls the bytes through the callback while the create call runs, so a Reader on the stack
// lives long enough. The caller owns the surface; on failure it is not null but carries an error
// status, which loadPicture checks.
cairo_surface_t* fromPNG(const std::string& png) {
  struct Reader {
    const std::string* bytes;
    std::size_t at;
  } reader{&png, 0};
  return cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* from = static_cast<Reader*>(closure);
        // Subtracting keeps the test from overflowing, as at never passes size. Empty or cut-off
        // input ends here and yields an error surface.
        if (from->bytes->size() - from->at < length)
          return CAIRO_STATUS_READ_ERROR;
        std::copy_n(from->bytes->data() + from->at, length, data);
        from->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
}

// Copies row by row because cairo may pad its rows. The pixels must hold width times height 32-bit
// values with alpha already multiplied in, as cairo's ARGB32 expects. The caller owns the result.
cairo_surface_t* fromPixels(const IconPicture& picture) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return surface;
  // Cairo wants a flush before its memory is written directly and a mark dirty afterwards; without
  // them it may work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // The stride counts bytes while the source offset counts pixels: row 2 of a picture 16 wide
  // starts at pixel 32, but at byte 2 * stride.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                picture.width,
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride));
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The image's picture: PNG bytes, or a file holding a PNG or an icon family.
cairo_surface_t* loadPicture(const Image& image) {
  // Stays null when the image names neither bytes nor a file, or when the icon family gives no
  // picture.
  cairo_surface_t* surface = nullptr;
  // Bytes in memory win over a file when both are set.
  if (!image.png.empty()) {
    surface = fromPNG(image.png);
  } else if (!image.file.empty()) {
    std::ifstream in(image.file, std::ios::binary);
    // A file that cannot be opened reads as an empty string here, so the failure shows only in the
    // decoding below.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!isIconFamily(bytes))
      surface = fromPNG(bytes);
    else if (std::optional<IconPicture> picture = readIconFamily(bytes))
      surface = picture->png.empty() ? fromPixels(*picture) : fromPNG(picture->png);
  }
  // Cairo reports failure through an error surface, which still has to be destroyed. Turning it
  // into null leaves callers a single test.
  if (surface != nullptr && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

// Both tables are built once and live until the program ends, which lets Canvas keep a reference
// instead of a copy.
const Palette& palette(bool dark) {
  // The first 17 rows are indexed by the integer value of Colour, so their order must follow that
  // enum. The six after them fill border, face, grouped, stripe, dim and shadow.
  static const Palette light{{{0, 0, 0, 0.85},
                              {0, 0, 0, 0.5},
                              {0, 0, 0, 0.26},
                              {0, 0, 0, 0.1},
                              {0, 0, 0, 0.25},
                              {0, 0.41, 0.85, 1},
                              {0, 0.48, 1, 1},
                              {1, 0.58, 0, 1},
                              {1, 0.23, 0.19, 1},
                              {0.16, 0.8, 0.25, 1},
                              {0, 0.39, 0.88, 1},
                              {1, 1, 1, 1},
                              {0, 0, 0, 0.1},
                              {1, 1, 1, 1},
                              {0.925, 0.925, 0.925, 1},
                              {0.89, 0.89, 0.89, 1},
                              {0.965, 0.965, 0.965, 0.98}},
                             {0, 0, 0, 0.18},
                             {1, 1, 1, 1},
                             {0.975, 0.975, 0.975, 1},
                             {0, 0, 0, 0.035},
                             {0, 0, 0, 0.12},
                             {0, 0, 0, 0.18}};
  // Same order as the light table. Dim and shadow stay black here too, since both darken what lies
  // beneath.
  static const Palette night{{{1, 1, 1, 0.85},
                              {1, 1, 1, 0.55},
                              {1, 1, 1, 0.25},
                              {1, 1, 1, 0.1},
                              {1, 1, 1, 0.25},
                              {0.25, 0.61, 1, 1},
                              {0.04, 0.52, 1, 1},
                              {1, 0.62, 0.04, 1},
                              {1, 0.27, 0.23, 1},
                              {0.2, 0.84, 0.29, 1},
                              {0, 0.35, 0.82, 1},
                              {1, 1, 1, 1},
                              {1, 1, 1, 0.1},
                              {0.12, 0.12, 0.12, 1},
                              {0.196, 0.196, 0.196, 1},
                              {0.165, 0.165, 0.165, 1},
                              {0.17, 0.17, 0.17, 0.98}},
                             {1, 1, 1, 0.16},
                             {0.4, 0.4, 0.4, 1},
                             {0.235, 0.235, 0.235, 1},
                             {1, 1, 1, 0.04},
                             {0, 0, 0, 0.35},
                             {0, 0, 0, 0.5}};
  return dark ? night : light;
}

// The size stops at zero but the origin still moves: a 10 by 10 rect at 0, 0 inset by 6 becomes an
// empty one at 6, 6.
Rect inset(const Rect& rect, double dx, double dy) {
  return {rect.x + dx, rect.y + dy, std::max(0.0, rect.width - 2 * dx), std::max(0.0, rect.height - 2 * dy)};
}

// Rects that do not meet give zero width or height, never a negative one. Spans 0 to 10 and 6 to
// 20 give x 6, width 4; spans 0 to 10 and 15 to 20 give x 15, width 0.
Rect intersect(const Rect& a, const Rect& b) {
  double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x),
          std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

// The new context shares the measuring context's font map, so text is drawn with the same fonts it
// was measured with. The cairo context is only borrowed and must outlive the canvas.
Canvas::Canvas(cairo_t* cairo, bool dark)
    : cairo_(cairo),
      colours_(palette(dark)),
      context_(pango_font_map_create_context(pango_context_get_font_map(text::measuringContext()))) {
  text::configure(context_);
  // Pango takes over cairo's transformation and font options as they are now, so the scale belongs
  // on the cairo context before the canvas is built.
  pango_cairo_update_context(cairo_, context_);
}

Canvas::~Canvas() {
  g_object_unref(context_);
}

// There is no range check: the enum's value must lie between 0 and 16.
Rgba Canvas::role(Colour colour) const {
  return colours_.roles[static_cast<int>(colour)];
}

void Canvas::source(const Rgba& colour) {
  cairo_set_source_rgba(cairo_, colour.red, colour.green, colour.blue, colour.alpha);
}

// Only adds the path; the caller fills or strokes it. The radius is held to half the shorter side,
// so 8 on a 40 by 10 rect becomes 5 and the ends turn into half circles.
void Canvas::rounded(const Rect& rect, double radius) {
  radius = std::min({radius, rect.width / 2, rect.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
    return;
  }
  // Without a new sub-path, cairo would join the first arc to the current point with a line.
  cairo_new_sub_path(cairo_);
  cairo_arc(cairo_, rect.maxX() - radius, rect.y + radius, radius, -kPi / 2, 0);
  cairo_arc(cairo_, rect.maxX() - radius, rect.maxY() - radius, radius, 0, kPi / 2);
  cairo_arc(cairo_, rect.x + radius, rect.maxY() - radius, radius, kPi / 2, kPi);
  cairo_arc(cairo_, rect.x + radius, rect.y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cairo_);
}

void Canvas::fill(const Rect& rect, const Rgba& colour, double radius) {
  rounded(rect, radius);
  source(colour);
  cairo_fill(cairo_);
}

// A stroke straddles its path, so the half-point inset keeps it inside: for x 10 and width 20 the
// path runs from 10.5 to 29.5 and the ink covers 10 to 30.
void Canvas::outline(const Rect& rect, const Rgba& colour, double radius) {
  rounded(inset(rect, 0.5, 0.5), radius);
  source(colour);
  cairo_set_line_width(cairo_, 1);
  cairo_stroke(cairo_);
}

// The order matters: the shadow sits half a point lower and the opaque face then hides all but a
// sliver at the bottom edge. The border goes last so the face does not cover it.
void Canvas::face(const Rect& rect, const Rgba& colour, double radius) {
  fill({rect.x, rect.y + 0.5, rect.width, rect.height}, colours_.shadow, radius);
  fill(rect, colour, radius);
  outline(rect, colours_.border, radius);
}

void Canvas::line(double x1, double y1, double x2, double y2, const Rgba& colour, double width) {
  cairo_move_to(cairo_, x1, y1);
  cairo_line_to(cairo_, x2, y2);
  source(colour);
  cairo_set_line_width(cairo_, width);
  cairo_stroke(cairo_);
}

// Takes the spec by value because it sets the colour lookup itself, tying any role named in the
// text to this canvas's palette.
Size Canvas::draw(text::Spec spec, double x, double y, const Rgba& colour) {
  spec.colours = [this](Colour each) { return role(each); };
  text::LayoutPtr layout = text::layout(context_, spec);
  // Adds up over every call, so the same text drawn twice counts its missing glyphs twice.
  unknown_ += pango_layout_get_unknown_glyphs_count(layout.get());
  PangoRectangle logical;
  // The logical box, unlike the ink box, includes line height and spaces, so the result suits
  // layout. Pango counts 1024 units to the point: 14336 is 14.
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  source(colour);
  cairo_move_to(cairo_, x, y);
  pango_cairo_show_layout(cairo_, layout.get());
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

void Canvas::textLine(std::string_view content,
                      const Font& font,
                      const Rect& box,
                      const Rgba& colour,
                      TextAlign alignment,
                      bool underline) {
  text::Spec spec;
  spec.text = content;
  spec.font = font;
  spec.width = std::max(0.0, box.width);
  spec.truncation = Truncation::tail;
  spec.alignment = alignment;
  spec.underline = underline;
  // The height comes from the font and not the content, so lines in equal boxes align whatever
  // they say. A 16-point line in a 22-point box starts 3 points down; one taller than its box
  // spills equally above and below.
  double height = text::lineHeight(font);
  draw(spec, box.x, box.y + (box.height - height) / 2, colour);
}

// The points scale with the box but the stroke stays 1.8 points wide.
void Canvas::checkMark(const Rect& box, const Rgba& colour) {
  cairo_move_to(cairo_, box.x + box.width * 0.25, box.y + box.height * 0.52);
  cairo_line_to(cairo_, box.x + box.width * 0.43, box.y + box.height * 0.72);
  cairo_line_to(cairo_, box.x + box.width * 0.76, box.y + box.height * 0.3);
  source(colour);
  cairo_set_line_width(cairo_, 1.8);
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cairo_);
}

// The box gives only the centre; the pair is always 6 points wide and 9 tall.
void Canvas::chevrons(const Rect& box, const Rgba& colour) {
  double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  source(colour);
  cairo_set_line_width(cairo_, 1.3);
  cairo_move_to(cairo_, cx - 3, cy - 1.5);
  cairo_line_to(cairo_, cx, cy - 4.5);
  cairo_line_to(cairo_, cx + 3, cy - 1.5);
  cairo_move_to(cairo_, cx - 3, cy + 1.5);
  cairo_line_to(cairo_, cx, cy + 4.5);
  cairo_line_to(cairo_, cx + 3, cy + 1.5);
  cairo_stroke(cairo_);
}

// The handle starts near the rim: at 45 degrees the circle of radius 4 about x + 5 reaches x +
// 7.83.
void Canvas::magnifier(double x, double y, const Rgba& colour) {
  source(colour);
  cairo_set_line_width(cairo_, 1.4);
  cairo_new_sub_path(cairo_);
  cairo_arc(cairo_, x + 5, y + 5, 4, 0, 2 * kPi);
  cairo_move_to(cairo_, x + 8, y + 8);
  cairo_line_to(cairo_, x + 11.5, y + 11.5);
  cairo_stroke(cairo_);
}

// Draws in the largest centred square: a 30 by 20 box gives a side of 20, 5 points in from the
// left. The name "app" is handled here because it needs text, which drawSymbol does not set. An
// unknown name is noted each time it is drawn, so it can repeat in the list.
void Canvas::symbol(std::string_view name, const Rect& box, const Rgba& colour) {
  double size = std::min(box.width, box.height);
  Rect square{box.x + (box.width - size) / 2, box.y + (box.height - size) / 2, size, size};
  double cx = square.x + size / 2, cy = square.y + size / 2;
  if (name == "app") {
    // The margin is a sixteenth of the side: 32 points leave a tile of 28 with corners of about 6.
    Rect tile = inset(square, size * 0.0625, size * 0.0625);
    fill(tile, {0.184, 0.435, 0.871, 1}, tile.width * 0.214);
    text::Spec spec;
    spec.text = "가";
    spec.font = {tile.width * 0.57, Weight::bold};
    Size glyph = text::measure(spec);
    draw(spec, cx - glyph.width / 2, cy - glyph.height / 2, {1, 1, 1, 1});
  } else if (!drawSymbol(cairo_, name, square, colour)) {
    outline(inset(square, size * 0.12, size * 0.12), colour, size * 0.2);
    placeholders_.emplace_back(name);
  }
}

void Canvas::picture(const Image& image, const Rect& box) {
  cairo_surface_t* surface = loadPicture(image);
  if (surface == nullptr)
    return;
  double width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if (width > 0 && height > 0) {
    double sx = box.width / width, sy = box.height / height;
    if (image.scaling == Scaling::proportionally)
      sx = sy = std::min(sx, sy);
    else if (image.scaling == Scaling::none)
      sx = sy = 1;
    cairo_save(cairo_);
    // The clip is set in box coordinates, so it must come before the translate and scale. It crops
    // an unscaled picture larger than the box to its middle.
    cairo_rectangle(cairo_, box.x, box.y, box.width, box.height);
    cairo_clip(cairo_);
    cairo_translate(cairo_, box.x + (box.width - width * sx) / 2, box.y + (box.height - height * sy) / 2);
    cairo_scale(cairo_, sx, sy);
    cairo_set_source_surface(cairo_, surface, 0, 0);
    // The filter belongs to the source pattern, so it can only be set once the surface is the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_BEST);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
  }
  cairo_surface_destroy(surface);
}

}  // namespace gareum::ui::paint
