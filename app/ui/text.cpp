// Pango layouts for the view tree's text, shared by layout and the renderer.
#include "ui/text.h"

#include "ui/node.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace gareum::ui::text {

namespace {

PangoWeight pangoWeight(Weight weight) {
  switch (weight) {
    case Weight::ultraLight:
      return PANGO_WEIGHT_ULTRALIGHT;
    case Weight::thin:
      return PANGO_WEIGHT_THIN;
    case Weight::light:
      return PANGO_WEIGHT_LIGHT;
    case Weight::regular:
      return PANGO_WEIGHT_NORMAL;
    case Weight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case Weight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case Weight::bold:
      return PANGO_WEIGHT_BOLD;
    case Weight::heavy:
      return PANGO_WEIGHT_HEAVY;
    case Weight::black:
      return PANGO_WEIGHT_ULTRAHEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

PangoFontDescription* description(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, families(font.design));
  pango_font_description_set_weight(description, pangoWeight(font.weight));
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  return description;
}

PangoEllipsizeMode ellipsize(Truncation truncation) {
  switch (truncation) {
    case Truncation::head:
      return PANGO_ELLIPSIZE_START;
    case Truncation::middle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case Truncation::tail:
      return PANGO_ELLIPSIZE_END;
    case Truncation::none:
      break;
  }
  return PANGO_ELLIPSIZE_NONE;
}

guint16 channel(double value) {
  return static_cast<guint16>(std::lround(std::fmin(std::fmax(value, 0.0), 1.0) * 65535));
}

void insert(PangoAttrList* list, PangoAttribute* attribute, const Span& span) {
  attribute->start_index = static_cast<guint>(span.begin);
  attribute->end_index = static_cast<guint>(span.end);
  pango_attr_list_insert(list, attribute);
}

void insertColour(PangoAttrList* list, const Span& span, Rgba colour, bool background) {
  if (background) {
    insert(list, pango_attr_background_new(channel(colour.red), channel(colour.green), channel(colour.blue)),
           span);
    insert(list, pango_attr_background_alpha_new(channel(colour.alpha)), span);
  } else {
    insert(list, pango_attr_foreground_new(channel(colour.red), channel(colour.green), channel(colour.blue)),
           span);
    insert(list, pango_attr_foreground_alpha_new(channel(colour.alpha)), span);
  }
}

// The Korean fonts draw U+005C as a won sign, as Korean code pages had it; a backslash is set in a
// font that keeps it. Inserted after every other attribute, so that it wins over a span's font.
void keepBackslashes(PangoAttrList* list, const Spec& spec) {
  for (std::size_t at = spec.text.find('\\'); at != std::string_view::npos;
       at = spec.text.find('\\', at + 1)) {
    PangoAttribute* family = pango_attr_family_new(backslashFamily(spec.font.design));
    family->start_index = static_cast<guint>(at);
    family->end_index = static_cast<guint>(at + 1);
    pango_attr_list_insert(list, family);
  }
}

PangoAttrList* attributes(const Spec& spec) {
  PangoAttrList* list = pango_attr_list_new();
  if (spec.font.design == Design::monospacedDigits)
    pango_attr_list_insert(list, pango_attr_font_features_new("tnum"));
  if (spec.underline)
    pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (spec.spans == nullptr) {
    keepBackslashes(list, spec);
    return list;
  }
  for (const Span& span : *spec.spans) {
    if (span.begin >= span.end || span.end > spec.text.size())
      continue;
    if (span.font) {
      PangoFontDescription* font = description(*span.font);
      insert(list, pango_attr_font_desc_new(font), span);
      pango_font_description_free(font);
    }
    if (span.underline)
      insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), span);
    if (spec.colours && span.colour)
      insertColour(list, span, spec.colours(*span.colour), false);
    if (spec.colours && span.background)
      insertColour(list, span, spec.colours(*span.background), true);
  }
  keepBackslashes(list, spec);
  return list;
}

// What decides the size of a piece of text: everything of its spec but the colours.
template <class T>
void append(std::string& key, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  key.append(bytes, sizeof(T));
}

void appendFont(std::string& key, const Font& font) {
  append(key, font.size);
  append(key, font.weight);
  append(key, font.design);
}

std::string sizeKey(const Spec& spec) {
  std::string key;
  key.reserve(spec.text.size() + 64);
  appendFont(key, spec.font);
  append(key, spec.wraps);
  append(key, spec.maxLines);
  append(key, spec.truncation);
  append(key, spec.alignment);
  append(key, spec.width);
  append(key, spec.underline);
  if (spec.spans != nullptr)
    for (const Span& span : *spec.spans) {
      if (!span.font && !span.underline)
        continue;
      append(key, span.begin);
      append(key, span.end);
      append(key, span.underline);
      if (span.font)
        appendFont(key, *span.font);
      else
        key.push_back('-');
    }
  key.push_back('|');
  key.append(spec.text);
  return key;
}

// Texts measured on this thread: the same text in the same font is set by pango once. Emptied when
// full; a panel shows few distinct texts.
constexpr std::size_t kMeasuredKept = 512;

std::unordered_map<std::string, Size>& measured() {
  thread_local std::unordered_map<std::string, Size> sizes;
  return sizes;
}

}  // namespace

void LayoutDeleter::operator()(PangoLayout* layout) const {
  g_object_unref(layout);
}

const char* families(Design design) {
  return design == Design::monospaced ? "NanumGothicCoding, DejaVu Sans Mono"
                                      : "NanumBarunGothic, NanumGothic, DejaVu Sans";
}

const char* backslashFamily(Design design) {
  return design == Design::monospaced ? "DejaVu Sans Mono" : "DejaVu Sans";
}

void configure(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
}

PangoContext* measuringContext() {
  thread_local PangoContext* context = [] {
    PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
    configure(made);
    return made;
  }();
  return context;
}

LayoutPtr layout(PangoContext* context, const Spec& spec) {
  LayoutPtr made(pango_layout_new(context));
  PangoLayout* layout = made.get();
  pango_layout_set_text(layout, spec.text.data(), static_cast<int>(spec.text.size()));
  PangoFontDescription* font = description(spec.font);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  PangoAttrList* list = attributes(spec);
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);

  bool truncates = spec.truncation != Truncation::none || spec.maxLines > 0;
  if (spec.width >= 0 && (spec.wraps || truncates)) {
    pango_layout_set_width(layout, static_cast<int>(std::floor(spec.width * PANGO_SCALE)));
    pango_layout_set_alignment(layout, spec.alignment == TextAlign::center     ? PANGO_ALIGN_CENTER
                                       : spec.alignment == TextAlign::trailing ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT);
    if (spec.wraps) {
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      if (spec.maxLines > 0) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -spec.maxLines);
      }
    } else {
      pango_layout_set_single_paragraph_mode(layout, TRUE);
      pango_layout_set_ellipsize(
          layout, spec.truncation == Truncation::none ? PANGO_ELLIPSIZE_END : ellipsize(spec.truncation));
    }
  }
  return made;
}

Size measure(const Spec& spec) {
  std::string key = sizeKey(spec);
  std::unordered_map<std::string, Size>& sizes = measured();
  if (auto found = sizes.find(key); found != sizes.end())
    return found->second;
  LayoutPtr made = layout(measuringContext(), spec);
  PangoRectangle logical;
  pango_layout_get_extents(made.get(), nullptr, &logical);
  Size size{std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
            std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
  if (sizes.size() >= kMeasuredKept)
    sizes.clear();
  sizes.emplace(std::move(key), size);
  return size;
}

Size measure(std::string_view text, const Font& font) {
  Spec spec;
  spec.text = text;
  spec.font = font;
  return measure(spec);
}

Spec labelSpec(const Node& label) {
  Spec spec;
  spec.text = label.text;
  spec.font = label.font;
  if (label.kind == Kind::label) {
    const LabelStyle& style = label.labelStyle();
    spec.wraps = style.wraps;
    spec.maxLines = style.maxLines;
    spec.truncation = style.truncation;
    spec.alignment = style.alignment;
    spec.spans = &style.spans;
  }
  return spec;
}

Font controlFont(const Node& control) {
  Font font = control.font;
  if (control.kind == Kind::button && control.button().size == ControlSize::small && font.size == 13)
    font.size = 11;
  return font;
}

double lineHeight(const Font& font) {
  return measure({}, font).height;
}

}  // namespace gareum::ui::text

// fontconfig holds its font patterns by offsets that the leak checker cannot follow, so what it
// finds inside fontconfig when a program ends is not lost memory.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// The count of suppressed findings is no report: it stays out of the program's error output.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
