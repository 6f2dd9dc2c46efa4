// Drawing a view tree with cairo and pango in a plain macOS-like light or dark appearance.
#include "ui/render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "ui/layout.h"
#include "ui/render_canvas.h"
#include "ui/text.h"

namespace gareum::ui {

namespace {

using namespace metrics;
using namespace paint;

// Upper limit for each side of the bitmap in pixels, after scaling, and not for the area. A window
// 8192 points wide at scale 2 comes to exactly 16384 and is still accepted. The limit also keeps
// the later casts from double to int in range.
constexpr double kMaxPixels = 16384;

// Walks a tree and draws each node by its kind.
class Painter : public Canvas {
 public:
  using Canvas::Canvas;

  // Paints in stacking order: the tree first, then the popovers that `children` put aside during
  // the walk, then the front sheet. By the time the popovers are painted every `clipped` call has
  // put `clip_` back, so they are culled against the whole window and not against a scroll view
  // they were declared in.
  void window(const Node& window, const Rect& bounds) {
    clip_ = bounds;
    // A window with its own background is painted by `node`, so the standard colour is laid down
    // only when there is none. A window that is not opaque gets no fill here, and the pixels it
    // leaves bare stay transparent in the ARGB bitmap.
    if (window.window().opaque && !window.background)
      fill(bounds, role(Colour::window));
    node(window);
    for (const Node* popover : popovers_)
      node(*popover);
    if (const Node* front = sheet(&window))
      sheetCard(*front, bounds);
  }

 private:
  Rgba textColour(const Node& node) const { return role(node.colour); }

  void node(const Node& node) {
    if (node.hidden)
      return;
    // Culling: a node with no area in view is dropped together with everything below it, including
    // popovers it would have queued. Separators are exempt because a line may have zero thickness,
    // popovers because they may lie outside their parent's clip, and windows and panels because
    // they are the root of the walk.
    Rect visible = intersect(node.frame, clip_);
    if (node.kind != Kind::popover && (visible.width <= 0 || visible.height <= 0) &&
        node.kind != Kind::separator && node.kind != Kind::window && node.kind != Kind::panel)
      return;
    // A disabled node is drawn into a group of its own and blended once, so overlapping shapes
    // inside it fade as one picture instead of showing through each other. Groups nest: a disabled
    // node inside a disabled node ends up at 0.45 * 0.45, about 0.2. The push here and the pop
    // below must stay paired around `content`.
    bool faded = !node.enabled;
    if (faded)
      cairo_push_group(cairo_);
    if (node.background)
      fill(node.frame, role(*node.background), node.cornerRadius);
    content(node);
    if (faded) {
      cairo_pop_group_to_source(cairo_);
      cairo_paint_with_alpha(cairo_, 0.45);
    }
  }

  // Popovers are not drawn where they occur in the tree but queued for `window`, so that later
  // siblings cannot cover them and no enclosing clip cuts them. For the same reason they do not
  // take on the fading of a disabled ancestor. A collapsed disclosure draws no children and queues
  // no popovers.
  void children(const Node& parent) {
    if (parent.kind == Kind::disclosure && !parent.disclosure().expanded)
      return;
    for (const auto& child : parent.children) {
      if (child->kind == Kind::popover) {
        if (!child->hidden)
          popovers_.push_back(child.get());
        continue;
      }
      node(*child);
    }
  }

  void content(const Node& node) {
    switch (node.kind) {
      case Kind::window:
      case Kind::panel:
      case Kind::stack:
      case Kind::tab:
      case Kind::popover:
        if (node.kind == Kind::popover)
          popoverBox(node);
        children(node);
        break;
      case Kind::form:
        // A form acts as a scroll view that stands at its top: its content is clipped to the
        // frame, and the height it would need at this width decides whether a knob appears. The
        // offset passed is a fixed 0.
        clipped(node.frame, [&] { children(node); });
        scroller(node.frame, fittingSize(node, node.frame.width).height, 0);
        break;
      case Kind::section:
        section(node);
        break;
      case Kind::disclosure:
        disclosure(node);
        break;
      case Kind::tabView:
        tabView(node);
        break;
      case Kind::scrollView:
        scrollView(node);
        break;
      case Kind::label:
        label(node);
        break;
      case Kind::button:
        button(node);
        break;
      case Kind::checkBox:
        checkBox(node);
        break;
      case Kind::popUp:
      case Kind::segmented:
      case Kind::radioGroup:
        choice(node);
        break;
      case Kind::textField:
      case Kind::searchField:
      case Kind::secureField:
      case Kind::textView:
        field(node);
        break;
      case Kind::table:
        table(node);
        break;
      case Kind::separator: {
        const Rect& f = node.frame;
        if (f.width >= f.height)
          line(f.x, f.y + f.height / 2, f.maxX(), f.y + f.height / 2, role(Colour::separator));
        else
          line(f.x + f.width / 2, f.y, f.x + f.width / 2, f.maxY(), role(Colour::separator));
        break;
      }
      case Kind::image:
        image(node);
        break;
      case Kind::progress:
        progress(node);
        break;
      default:
        break;
    }
  }

  // Draws what `draw` draws inside the box only: the part of a document a scroll view or form shows.
  template <class Draw>
  void clipped(const Rect& box, const Draw& draw) {
    // Two clips are kept in step. Cairo's clip cuts the pixels, while `clip_` is what `node` culls
    // against and what `table` uses to place its header and choose its rows. Changing one without
    // the other would draw hidden nodes or lose visible ones.
    Rect saved = clip_;
    clip_ = intersect(clip_, box);
    cairo_save(cairo_);
    cairo_rectangle(cairo_, clip_.x, clip_.y, clip_.width, clip_.height);
    cairo_clip(cairo_);
    draw();
    cairo_restore(cairo_);
    clip_ = saved;
  }

  void label(const Node& node) {
    // A label that neither wraps nor names a truncation gets an ellipsis at the tail here, so lost
    // text shows as lost. `Audit::label` starts from the unchanged `labelSpec` and therefore still
    // reports such a label as cut.
    text::Spec spec = text::labelSpec(node);
    spec.width = node.frame.width;
    if (!spec.wraps && spec.truncation == Truncation::none)
      spec.truncation = Truncation::tail;
    double top = node.frame.y;
    // Text 16 high in a frame 30 high moves down by 7. Text taller than the frame stays at the
    // top, so the clip takes away its last lines and not its first.
    if (node.labelStyle().centredVertically)
      top += std::max(0.0, (node.frame.height - text::measure(spec).height) / 2);
    cairo_save(cairo_);
    cairo_rectangle(cairo_, node.frame.x, node.frame.y, node.frame.width, node.frame.height);
    cairo_clip(cairo_);
    draw(spec, node.frame.x, top, textColour(node));
    cairo_restore(cairo_);
  }

  void button(const Node& node) {
    const Button& button = node.button();
    Rect f = node.frame;
    Font font = text::controlFont(node);
    // The button that answers to Return is the default one. Only a rounded bezel shows this, with
    // the accent face and the matching text colour; other bezels keep the node's own colour.
    bool isDefault = button.keyEquivalent == Key::return_;
    Rgba colour = textColour(node);
    if (button.bezel == Bezel::rounded) {
      face(f, isDefault ? role(Colour::accent) : colours_.face, 5);
      if (isDefault)
        colour = role(Colour::selectedText);
    } else if (button.bezel == Bezel::inline_) {
      fill(f, role(Colour::quaternary), f.height / 2);
    }
    double titleWidth = node.text.empty() ? 0 : text::measure(node.text, font).width;
    // The gap counts only when a title follows, so a button with a symbol alone has it exactly
    // centred.
    double symbolWidth = button.symbol.empty() ? 0 : kSymbol + (node.text.empty() ? 0 : kSymbolGap);
    // Symbol and title are placed as one block. Link and borderless buttons have no visible edge
    // and begin at the frame's left side; the others centre the block. With a frame 100 wide, a
    // title of 40 and a `symbolWidth` of 20, the block starts 20 in and the title 40 in.
    double start = button.bezel == Bezel::link || button.bezel == Bezel::borderless
                       ? f.x
                       : f.x + (f.width - titleWidth - symbolWidth) / 2;
    if (!button.symbol.empty())
      symbol(button.symbol, {start, f.y + (f.height - kSymbol) / 2, kSymbol, kSymbol}, colour);
    if (!node.text.empty())
      textLine(node.text, font, {start + symbolWidth, f.y, f.maxX() - start - symbolWidth, f.height}, colour,
               TextAlign::leading, button.bezel == Bezel::link);
  }

  void checkBox(const Node& node) {
    const Rect& f = node.frame;
    bool on = node.check().on;
    if (node.check().switchStyle) {
      // The switch sits at the trailing end and its title fills what is left before it, the
      // reverse of the plain check box below, whose box leads.
      Rect track{f.maxX() - kSwitchWidth, f.y + (f.height - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight};
      fill(track, on ? role(Colour::accent) : role(Colour::quaternary), kSwitchHeight / 2);
      // The knob is 2 smaller than the track is high, which leaves a margin of 1 on each side. On
      // puts it against the right end, off against the left.
      double knob = kSwitchHeight - 2;
      Rect handle{on ? track.maxX() - knob - 1 : track.x + 1, track.y + 1, knob, knob};
      face(handle, {1, 1, 1, 1}, knob / 2);
      textLine(node.text, node.font, {f.x, f.y, track.x - f.x - kChoiceTitleGap, f.height}, textColour(node));
      return;
    }
    Rect box{f.x, f.y + (f.height - kCheckBox) / 2, kCheckBox, kCheckBox};
    if (on) {
      fill(box, role(Colour::accent), 3);
      checkMark(box, role(Colour::selectedText));
    } else {
      face(box, colours_.face, 3);
    }
    textLine(node.text, node.font, {box.maxX() + kCheckGap, f.y, f.maxX() - box.maxX() - kCheckGap, f.height},
             textColour(node));
  }

  // A pull-down menu: a push-button face with its title and one downward chevron.
  void pullDown(const Node& node) {
    const Rect& f = node.frame;
    face(f, colours_.face, 5);
    textLine(
        pullDownTitle(node), node.font,
        {f.x + kSegmentPadding, f.y, std::max(0.0, f.width - kSegmentPadding - kPullDownArrow), f.height},
        textColour(node));
    // The chevron is centred in the space that the title's width has already given up, so a long
    // title does not run under it.
    double cx = f.maxX() - kPullDownArrow / 2 - 1, cy = f.y + f.height / 2;
    source(textColour(node));
    cairo_set_line_width(cairo_, 1.3);
    cairo_move_to(cairo_, cx - 3.5, cy - 1.5);
    cairo_line_to(cairo_, cx, cy + 2);
    cairo_line_to(cairo_, cx + 3.5, cy - 1.5);
    cairo_stroke(cairo_);
  }

  void choice(const Node& node) {
    const Choice& choice = node.choice();
    // `pullsDown` counts only for a pop-up; segmented controls and radio groups ignore it. A
    // pull-down takes its title from `pullDownTitle` and does not use the title column laid out
    // below.
    if (node.kind == Kind::popUp && choice.pullsDown) {
      pullDown(node);
      return;
    }
    Rect f = node.frame;
    // Width of the title column including its gap, or 0 without a title, in which case the control
    // takes the whole frame. The title's height is held to one control height so that beside a
    // tall radio group it stays level with the first rows instead of the middle of the group.
    double title = node.text.empty() ? 0 : text::measure(node.text, node.font).width + kChoiceTitleGap;
    if (title > 0)
      textLine(node.text, node.font, {f.x, f.y, title, std::min(f.height, kControlHeight)}, textColour(node));
    Rect control{f.x + title, f.y, std::max(0.0, f.width - title), f.height};
    // `fittingSize` covers title, gap and control together, so taking off `title` leaves the
    // control's own width. In a frame 300 wide, with a title column of 60 and a fitting width of
    // 180, the control is 120 wide and starts 180 in. When there is less room than that, it keeps
    // the squeezed space after the title.
    if (title > 0 && node.kind != Kind::radioGroup) {
      // A titled control keeps its own width at the trailing end, as in a form row.
      double natural = fittingSize(node).width - title;
      if (control.width > natural)
        control = {f.maxX() - natural, f.y, natural, f.height};
    }
    if (node.kind == Kind::radioGroup) {
      double y = control.y;
      // Rows advance by `kRadioRow + kRadioSpacing` whatever the group's height, so surplus height
      // stays empty below the last one. A selection that matches no index leaves every circle
      // empty.
      for (std::size_t i = 0; i < choice.items.size(); ++i) {
        Rect circle{control.x, y + (kRadioRow - kCheckBox) / 2, kCheckBox, kCheckBox};
        bool on = static_cast<int>(i) == choice.selected;
        face(circle, on ? role(Colour::accent) : colours_.face, kCheckBox / 2);
        if (on)
          fill(inset(circle, 4.5, 4.5), role(Colour::selectedText), 3);
        textLine(choice.items[i].title, node.font,
                 {circle.maxX() + kCheckGap, y, control.maxX() - circle.maxX() - kCheckGap, kRadioRow},
                 choice.items[i].enabled ? textColour(node) : role(Colour::tertiary));
        y += kRadioRow + kRadioSpacing;
      }
      return;
    }
    if (node.kind == Kind::popUp) {
      face(control, colours_.face, 5);
      Rect arrows{control.maxX() - 19, control.y + 3, 16, control.height - 6};
      fill(arrows, role(Colour::accent), 4);
      chevrons(arrows, role(Colour::selectedText));
      // A selection may be outside the list, for instance -1 for none. The control is then drawn
      // without a title, and the check keeps the index below within the vector.
      bool inside = choice.selected >= 0 && choice.selected < static_cast<int>(choice.items.size());
      if (inside)
        textLine(choice.items[choice.selected].title, node.font,
                 {control.x + kSegmentPadding, control.y, control.width - kSegmentPadding - kPopUpArrows,
                  control.height},
                 textColour(node));
      return;
    }
    fill(control, role(Colour::quaternary), 6);
    // Segments share the control in proportion to their natural widths, by one factor that may
    // stretch or shrink them. Natural widths of 40 and 60 in a control of 150 give a factor of 1.5
    // and segments of 60 and 90. Without any width to share the factor is 1, which avoids dividing
    // by zero.
    double natural = 0;
    std::vector<double> widths;
    for (const auto& item : choice.items) {
      widths.push_back(text::measure(item.title, node.font).width + 2 * kSegmentPadding);
      natural += widths.back();
    }
    double stretch = natural > 0 ? control.width / natural : 1;
    double x = control.x;
    for (std::size_t i = 0; i < choice.items.size(); ++i) {
      Rect segment{x, control.y, widths[i] * stretch, control.height};
      // The line at a segment's left edge is drawn only between two unselected segments, since the
      // raised face already marks its own edges. With segment 1 of four selected, only segment 3
      // gets a line. With -1 selected, each segment after the first gets one.
      if (static_cast<int>(i) == choice.selected)
        face(inset(segment, 1.5, 1.5), colours_.face, 5);
      else if (i > 0 && static_cast<int>(i) != choice.selected + 1)
        line(x, control.y + 5, x, control.maxY() - 5, role(Colour::separator));
      textLine(choice.items[i].title, node.font, segment,
               choice.items[i].enabled ? textColour(node) : role(Colour::tertiary), TextAlign::center);
      x += segment.width;
    }
  }

  void field(const Node& node) {
    const Field& field = node.field();
    Rect f = node.frame;
    if (field.bordered) {
      fill(f, role(Colour::control), node.kind == Kind::searchField ? f.height / 2 : 0);
      outline(f, colours_.border, node.kind == Kind::searchField ? f.height / 2 : 0);
    }
    double left = f.x + kFieldPadding;
    if (node.kind == Kind::searchField) {
      // The magnifier takes room from the text: the text's left edge moves by 18, and its width
      // below is reckoned from that new edge.
      magnifier(left + 2, f.y + (f.height - 12) / 2, role(Colour::secondary));
      left += 18;
    }
    bool empty = node.text.empty();
    // A secure field's text is replaced by bullets before it can reach any drawing call. The
    // placeholder is shown as it is, because it appears only while the field is empty. `content`
    // refers to one of the two strings without copying, so `shown` must live until the drawing is
    // done.
    std::string shown = node.kind == Kind::secureField ? bullets(node.text) : node.text;
    const std::string& content = empty ? field.placeholder : shown;
    Rgba colour = empty ? role(Colour::placeholder) : textColour(node);
    cairo_save(cairo_);
    cairo_rectangle(cairo_, f.x, f.y, f.width, f.height);
    cairo_clip(cairo_);
    // Only a text view wraps and starts at the top padding; the other fields are handed to
    // `textLine` as a single line.
    if (node.kind == Kind::textView) {
      text::Spec spec;
      spec.text = content;
      spec.font = node.font;
      spec.wraps = true;
      spec.width = std::max(0.0, f.width - 2 * kFieldPadding);
      draw(spec, left, f.y + kFieldPadding, colour);
    } else {
      textLine(content, node.font, {left, f.y, f.maxX() - left - kFieldPadding, f.height}, colour);
    }
    cairo_restore(cairo_);
  }

  void table(const Node& node) {
    const Table& table = node.table();
    const Rect& f = node.frame;
    std::vector<double> widths = columnWidths(table, f.width);
    // `top` moves with the document while `headerY` is held at the clip's upper edge, so the
    // header stays put as rows pass beneath. `top` later becomes the position of row 0, which may
    // be far above the view.
    double top = f.y;
    double headerY = std::max(f.y, clip_.y);  // the header stays at the top of the scroll view
    if (table.headerVisible) {
      fill({f.x, headerY, f.width, kTableHeader}, role(Colour::control));
      line(f.x, headerY + kTableHeader - 0.5, f.maxX(), headerY + kTableHeader - 0.5,
           role(Colour::separator));
      double x = f.x;
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        textLine(table.columns[i].title, {11, Weight::semibold},
                 {x + kCellPadding, headerY, widths[i] - 2 * kCellPadding, kTableHeader},
                 role(Colour::secondary));
        x += widths[i];
        if (i + 1 < table.columns.size())
          line(x - 0.5, headerY + 4, x - 0.5, headerY + kTableHeader - 4, role(Colour::separator));
      }
      top += kTableHeader;
    }
    // A row height of zero or less would break the divisions below, so it counts as at least 1.
    double rowHeight = std::max(1.0, table.rowHeight);
    double visibleTop = headerY + (table.headerVisible ? kTableHeader : 0);
    int count = rowCount(node);
    // Only rows that touch the view are visited, so a long table asks its `cell` callback for
    // little more than a screenful. With the table at y -100, the view starting at 0 and rows 20
    // high, the header's height cancels out and the first row is 100 / 20 = 5.
    int first = std::max(0, static_cast<int>(std::floor((visibleTop - top) / rowHeight)));
    // Rounding down keeps a row that is only partly in view at the bottom. An empty table gives
    // -1, and the loop does not run.
    int last = std::min(count - 1, static_cast<int>(std::floor((clip_.maxY() - top) / rowHeight)));
    cairo_save(cairo_);
    // Rows are clipped to begin below the header, because they are painted after it and a
    // half-scrolled row would otherwise cover it.
    cairo_rectangle(cairo_, clip_.x, visibleTop, clip_.width, std::max(0.0, clip_.maxY() - visibleTop));
    cairo_clip(cairo_);
    for (int row = first; row <= last; ++row) {
      Rect band{f.x, top + row * rowHeight, f.width, rowHeight};
      // Selection wins over striping. Stripes follow the row's number in the table and not its
      // place on screen, so a row keeps its shade while scrolling.
      bool selected = std::find(table.selected.begin(), table.selected.end(), row) != table.selected.end();
      if (selected)
        fill(band, role(Colour::selection));
      else if (table.alternatingRows && row % 2 == 1)
        fill(band, colours_.stripe);
      double x = f.x;
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        // A table without a callback, or a callback that returns nothing, leaves the cell blank,
        // but `x` still advances so later columns stay in place. The local `cell` hides the method
        // of the same name, hence the `this->` in the call.
        std::optional<Cell> cell = table.cell ? table.cell(table.columns[i].identifier, row) : std::nullopt;
        if (cell)
          this->cell(*cell, {x + kCellPadding, band.y, widths[i] - 2 * kCellPadding, rowHeight},
                     selected ? role(Colour::selectedText) : textColour(node), node.font);
        x += widths[i];
      }
    }
    cairo_restore(cairo_);
  }

  // `box` is taken by value because a symbol uses up its left part: the text starts behind it with
  // that much less width. The symbol keeps the accent colour even in a selected row; `colour`
  // applies to the text only.
  void cell(const Cell& cell, Rect box, const Rgba& colour, const Font& font) {
    if (!cell.symbol.empty()) {
      symbol(cell.symbol, {box.x, box.y + (box.height - kSymbol) / 2, kSymbol, kSymbol},
             role(Colour::accent));
      box.x += kSymbol + 6;
      box.width -= kSymbol + 6;
    }
    text::Spec spec;
    spec.text = cell.text;
    spec.font = font;
    spec.width = std::max(0.0, box.width);
    // A cell is a single line in a fixed width, so one that names no truncation still gets an
    // ellipsis at the tail.
    spec.truncation = cell.truncation == Truncation::none ? Truncation::tail : cell.truncation;
    draw(spec, box.x, box.y + (box.height - text::lineHeight(font)) / 2, colour);
  }

  void scrollView(const Node& node) {
    const Rect& f = node.frame;
    const Scroll& scroll = node.scroll();
    // A background is drawn only for a view that also has a border. The content is then inset by 1
    // and the outline painted after it, so the children do not cover the border.
    if (scroll.drawsBackground && scroll.bordered)
      fill(f, role(Colour::control));
    double border = scroll.bordered ? 1 : 0;
    clipped(inset(f, border, border), [&] { children(node); });
    if (scroll.bordered)
      outline(f, colours_.border);
    // The first child is taken as the document, and its frame height as the document's height. The
    // offset serves the knob alone here: children are drawn at the frames they have, with no shift
    // added.
    if (scroll.verticalScroller && !node.children.empty())
      scroller(f, node.children.front()->frame.height, scroll.offset);
  }

  // A document taller than the view that shows it: the scroller's knob where the view is scrolled to.
  void scroller(const Rect& f, double document, double offset) {
    // Half a point of excess is put down to rounding and shows no knob. This check also guarantees
    // that `document - f.height` is above zero where it divides below.
    if (f.height <= 0 || document <= f.height + 0.5)
      return;
    // The knob covers the same share of the track as the view does of the document, but at least
    // 20. A view of 200 over a document of 800 scrolled to 300 gives a length of 50 and, halfway
    // through the range of 600, a top 75 down. Offsets beyond either end are clamped so the knob
    // stays in the track.
    double length = std::max(20.0, f.height * f.height / document);
    double top = f.y + (f.height - length) * std::clamp(offset / (document - f.height), 0.0, 1.0);
    fill({f.maxX() - 9, top + 2, 6, length - 4}, role(Colour::tertiary), 3);
  }

  void section(const Node& node) {
    const Rect& f = node.frame;
    // The header height includes the gap beneath it, which is why the text gets the height less
    // `kSectionHeaderGap`. With 0 there is no header and the box takes the whole frame.
    double header = sectionHeaderHeight(node);
    if (header > 0)
      textLine(node.text, {13, Weight::semibold}, {f.x + 2, f.y, f.width - 2, header - kSectionHeaderGap},
               role(Colour::label));
    Rect box{f.x, f.y + header, f.width, std::max(0.0, f.height - header)};
    fill(box, colours_.grouped, 8);
    outline(box, role(Colour::separator), 8);
    // Separators run between neighbouring visible rows. Hidden rows and popovers do not become
    // `previous`, so a hidden row leaves one line between its neighbours and not two.
    const Node* previous = nullptr;
    for (const auto& child : node.children) {
      if (child->hidden || child->kind == Kind::popover)
        continue;
      if (previous != nullptr) {
        // The line sits midway between two rows, then on a half point so that a line one wide
        // fills a single pixel row at scale 1. Rows that end at 100 and begin at 111 give 105.5,
        // rounded to 106, and a line at 106.5.
        double y = std::round((previous->frame.maxY() + child->frame.y) / 2) + 0.5;
        line(box.x + kSectionRowInsets.left, y, box.maxX() - kSectionRowInsets.right, y,
             role(Colour::separator));
      }
      previous = child.get();
    }
    children(node);
  }

  void disclosure(const Node& node) {
    const Rect& f = node.frame;
    double cx = f.x + 6, cy = f.y + kDisclosureHeader / 2;
    source(role(Colour::secondary));
    cairo_set_line_width(cairo_, 1.5);
    // Expanded draws a chevron pointing down, collapsed one pointing right. The call to `children`
    // at the end needs no test of its own, since `children` returns at once for a collapsed group.
    if (node.disclosure().expanded) {
      cairo_move_to(cairo_, cx - 3.5, cy - 2);
      cairo_line_to(cairo_, cx, cy + 2);
      cairo_line_to(cairo_, cx + 3.5, cy - 2);
    } else {
      cairo_move_to(cairo_, cx - 2, cy - 3.5);
      cairo_line_to(cairo_, cx + 2, cy);
      cairo_line_to(cairo_, cx - 2, cy + 3.5);
    }
    cairo_stroke(cairo_);
    textLine(node.text, node.font, {f.x + kSymbol, f.y, f.width - kSymbol, kDisclosureHeader},
             textColour(node));
    if (const std::string& detail = node.disclosure().detail; !detail.empty()) {
      // The detail text starts after the measured title and gets whatever width remains up to the
      // frame's edge.
      double x = f.x + kSymbol + text::measure(node.text, node.font).width + kChoiceTitleGap;
      textLine(detail, styleFont(TextStyle::caption), {x, f.y, f.maxX() - x, kDisclosureHeader},
               role(Colour::secondary));
    }
    children(node);
  }

  void tabView(const Node& node) {
    const Rect& f = node.frame;
    // The box begins halfway down the tab strip, so the strip painted later straddles its top
    // border.
    Rect box{f.x, f.y + kTabStrip / 2, f.width, std::max(0.0, f.height - kTabStrip / 2)};
    fill(box, role(Colour::quaternary), 6);
    outline(box, role(Colour::separator), 6);
    std::vector<double> widths;
    double total = 0;
    for (const auto& tab : node.children) {
      widths.push_back(text::measure(tab->text, node.font).width + 2 * kTabPadding);
      total += widths.back();
    }
    Rect strip{f.x + (f.width - total) / 2, f.y, total, kTabStrip};
    face(strip, colours_.face, 6);
    double x = strip.x;
    int selected = node.tabs().selected;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      Rect segment{x, strip.y, widths[i], strip.height};
      bool on = static_cast<int>(i) == selected;
      if (on)
        fill(inset(segment, 1, 1), role(Colour::accent), 5);
      textLine(node.children[i]->text, node.font, segment, on ? role(Colour::selectedText) : textColour(node),
               TextAlign::center);
      x += widths[i];
    }
    // Only the selected tab's content is drawn; a selection outside the list leaves the box empty.
    // The parameter hides the method `node`, hence the `this->`.
    if (selected >= 0 && selected < static_cast<int>(node.children.size()))
      this->node(*node.children[selected]);
  }

  void popoverBox(const Node& node) {
    Rect f = node.frame;
    // The shadow is the same shape 1 lower, painted first, so the popover covers all of it but a
    // thin rim at the bottom.
    fill({f.x, f.y + 1, f.width, f.height}, colours_.shadow, 8);
    fill(f, role(Colour::popover), 8);
    outline(f, colours_.border, 8);
  }

  void image(const Node& node) {
    const Image& image = node.image();
    if (!image.symbol.empty())
      symbol(image.symbol, node.frame, textColour(node));
    else
      picture(image, node.frame);
  }

  void progress(const Node& node) {
    const Progress& progress = node.progress();
    const Rect& f = node.frame;
    if (progress.spinning) {
      double cx = f.x + f.width / 2, cy = f.y + f.height / 2, radius = std::min(f.width, f.height) / 2;
      // Eight ticks, 45 degrees apart, start at the right and go clockwise, as y grows downwards.
      // Their opacity factor climbs from 0.3 for tick 0 to 1.0 for tick 7, which gives the
      // trailing look of a spinner in a still picture.
      for (int tick = 0; tick < 8; ++tick) {
        double angle = tick * kPi / 4;
        Rgba colour = role(Colour::secondary);
        colour.alpha *= 0.3 + 0.7 * tick / 7.0;
        line(cx + std::cos(angle) * radius * 0.45, cy + std::sin(angle) * radius * 0.45,
             cx + std::cos(angle) * radius * 0.9, cy + std::sin(angle) * radius * 0.9, colour, radius * 0.2);
      }
      return;
    }
    Rect track{f.x, f.y + (f.height - 6) / 2, f.width, 6};
    fill(track, role(Colour::quaternary), 3);
    // Without a usable maximum there is no share to compute, so the bar shows a fixed 0.3, and the
    // test also prevents a division by zero. Otherwise 30 of 120 fills a quarter, and values
    // beyond the range are clamped to an empty or full bar.
    double part = progress.indeterminate || progress.maximum <= 0
                      ? 0.3
                      : std::clamp(progress.value / progress.maximum, 0.0, 1.0);
    fill({track.x, track.y, track.width * part, track.height}, role(Colour::accent), 3);
  }

  // The front sheet: the window dimmed behind it, the sheet as a card at the top.
  void sheetCard(const Node& sheet, const Rect& bounds) {
    fill(bounds, colours_.dim);
    // The card keeps 20 free on either side and is never wider than 420. In a window 400 wide it
    // is 360 wide, starts at 20 and leaves 320 for text.
    double width = std::min(bounds.width - 40, 420.0);
    double x = bounds.x + (bounds.width - width) / 2, inner = width - 40;
    std::vector<std::string> buttons;
    std::string title, detail;
    if (sheet.kind == Kind::alert) {
      title = sheet.alert().message;
      detail = sheet.alert().informativeText;
      buttons = sheet.alert().buttons;
    } else {
      const FilePanel& panel = sheet.filePanel();
      title = panel.message;
      detail = panel.directory;
      buttons = {"취소",
                 panel.prompt.empty() ? (sheet.kind == Kind::savePanel ? "저장" : "열기") : panel.prompt};
    }
    text::Spec heading;
    heading.text = title;
    heading.font = {13, Weight::bold};
    heading.wraps = true;
    heading.width = inner;
    text::Spec body;
    body.text = detail;
    body.font = {11};
    body.wraps = true;
    body.width = inner;
    // Adds up the card from the top: margin 20, icon 56 with 8 below it, heading, 8, body, 20, the
    // button row and a margin of 20. The fixed positions further down (84 for the heading, the
    // buttons 20 above the lower edge) repeat these numbers, so change them together.
    double height =
        20 + 64 + text::measure(heading).height + 8 + text::measure(body).height + 20 + kControlHeight + 20;
    Rect card{x, bounds.y, width, height};
    fill({card.x, card.y + 2, card.width, card.height}, colours_.shadow, 10);
    fill(card, role(Colour::window), 10);
    outline(card, colours_.border, 10);
    symbol("app", {card.x + (card.width - 56) / 2, card.y + 20, 56, 56}, role(Colour::label));
    double y = card.y + 84;
    y += draw(heading, card.x + 20, y, role(Colour::label)).height + 8;
    draw(body, card.x + 20, y, role(Colour::label));
    double right = card.maxX() - 20;
    double bottom = card.maxY() - 20 - kControlHeight;
    // Buttons are placed from the right edge leftwards, each as wide as its title plus padding and
    // 8 from the next. An alert's first button therefore sits at the right and takes the accent
    // colour.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      double each = text::measure(buttons[i], {13}).width + 2 * kButtonPadding;
      Rect frame{right - each, bottom, each, kControlHeight};
      bool first = sheet.kind == Kind::alert ? i == 0 : i + 1 == buttons.size();
      face(frame, first ? role(Colour::accent) : colours_.face, 5);
      textLine(buttons[i], {13}, frame, first ? role(Colour::selectedText) : role(Colour::label),
               TextAlign::center);
      right -= each + 8;
    }
  }

  // The part of the window now in view, in points. `window` sets it before the walk, and `clipped`
  // narrows it and puts it back.
  Rect clip_;
  // Popovers met during the walk, borrowed from the tree and not owned, so the tree must stay
  // unchanged until `window` returns.
  std::vector<const Node*> popovers_;
};

// Finds the labels a user would see cut off and the controls a user could not reach. `region` is
// where a node may lie: the window, narrowed sideways by every scroll view or form above it; inside one
// of those a node may lie above or below what is in view, since scrolling brings it there.
class Audit {
 public:
  // Findings go straight into the caller's vectors, which are held by reference and must outlive
  // the audit.
  Audit(std::vector<std::string>& cut, std::vector<std::string>& outside) : cut_(cut), outside_(outside) {}

  // `region` and `scrolls` are passed by value, so narrowing them for one subtree leaves its
  // siblings alone. A hidden node is skipped with all its descendants, as in the painter; a
  // disabled one is checked like any other.
  void node(const Node& node, Rect region, bool scrolls) {
    if (node.hidden)
      return;
    if (node.kind == Kind::label) {
      label(node, region, scrolls);
      return;
    }
    if (isControl(node.kind))
      control(node, region, scrolls);
    // Only the horizontal range is narrowed. A region from 0 to 400 with a scroll view from 50 to
    // 500 becomes 50 to 400. From here down `scrolls` turns off the vertical test, whose limits
    // therefore need no change.
    if (node.kind == Kind::scrollView || node.kind == Kind::form) {
      double left = std::max(region.x, node.frame.x), right = std::min(region.maxX(), node.frame.maxX());
      region.x = left;
      region.width = std::max(0.0, right - left);
      scrolls = true;
    }
    if (node.kind == Kind::disclosure && !node.disclosure().expanded)
      return;
    // Nodes in unselected tabs are not on show and would give false reports, so only the selected
    // tab is followed.
    if (node.kind == Kind::tabView) {
      int selected = node.tabs().selected;
      if (selected >= 0 && selected < static_cast<int>(node.children.size()))
        this->node(*node.children[static_cast<std::size_t>(selected)], region, scrolls);
      return;
    }
    // A popover is judged against the whole window and in both directions, even when declared
    // inside a scroll view, because the painter draws it free of that view's clip.
    for (const auto& child : node.children)
      this->node(*child, child->kind == Kind::popover ? window_ : region,
                 child->kind == Kind::popover ? false : scrolls);
  }

  void window(const Node& window, const Rect& bounds) {
    // Must be set before the walk, since popovers at any depth are measured against it.
    window_ = bounds;
    node(window, bounds, false);
  }

 private:
  // Half a point of tolerance, so that rounding in layout or text measuring does not raise a
  // report.
  static constexpr double kSlack = 0.5;

  // Kinds not listed are never reported as out of reach, so a new kind of control has to be added
  // here to be audited.
  static bool isControl(Kind kind) {
    switch (kind) {
      case Kind::button:
      case Kind::checkBox:
      case Kind::radioGroup:
      case Kind::popUp:
      case Kind::segmented:
      case Kind::textField:
      case Kind::searchField:
      case Kind::secureField:
      case Kind::textView:
      case Kind::disclosure:
        return true;
      default:
        return false;
    }
  }

  // In a region ending at 400, a node ending at 400.4 passes and one ending at 400.6 does not.
  // Where scrolling is possible only the left and right edges count.
  static bool outside(const Rect& f, const Rect& region, bool scrolls) {
    bool out = f.x < region.x - kSlack || f.maxX() > region.maxX() + kSlack;
    if (!scrolls)
      out = out || f.y < region.y - kSlack || f.maxY() > region.maxY() + kSlack;
    return out;
  }

  // Picks the most specific name there is: identifier, then text, then label, and the name of the
  // kind as a last resort, so a report is not blank merely because a node has no text.
  static std::string name(const Node& node) {
    if (!node.identifier.empty())
      return node.identifier;
    if (!node.text.empty())
      return node.text;
    if (!node.label.empty())
      return node.label;
    return std::string(kindName(node.kind));
  }

  // A control lies wholly in its region, with room to be clicked; a group's header is what is clicked.
  void control(const Node& node, const Rect& region, bool scrolls) {
    Rect f = node.frame;
    // A long open group may run past the window while its header is still within reach, so only
    // the header's height is tested. The children are checked in their own right.
    if (node.kind == Kind::disclosure)
      f.height = std::min(f.height, kDisclosureHeader);
    // A control squeezed to no width or height counts as out of reach even when its position lies
    // inside the region.
    if (f.width <= 0 || f.height <= 0 || outside(f, region, scrolls))
      outside_.push_back(name(node));
  }

  void label(const Node& node, const Rect& region, bool scrolls) {
    if (node.text.empty())
      return;
    const Rect& f = node.frame;
    // A label that asks for a line limit or an ellipsis is cut by its own rule.
    const LabelStyle& style = node.labelStyle();
    // Overflow is tested only for labels that promise to show all their text. A wrapping label is
    // measured at its frame's width and compared by height; the others are compared by width.
    bool overflows = false;
    if (style.truncation == Truncation::none && style.maxLines == 0) {
      text::Spec spec = text::labelSpec(node);
      if (spec.wraps) {
        spec.width = f.width;
        overflows = text::measure(spec).height > f.height + kSlack;
      } else {
        overflows = text::measure(spec).width > f.width + kSlack;
      }
    }
    // Both causes share one entry, so a label that lies outside and also overflows is listed once.
    if (outside(f, region, scrolls) || overflows)
      cut_.push_back(node.identifier.empty() ? node.text : node.identifier);
  }

  std::vector<std::string>& cut_;
  std::vector<std::string>& outside_;
  Rect window_;
};

// Cairo delivers the PNG in several pieces, and `closure` is the string that collects them in
// order.
cairo_status_t appendPNG(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Checks the request, lays out the tree, paints it, audits it and encodes the bitmap. Layout must
// come before painting and audit because both read the frames. The window is not const for that
// step. A request refused by the early checks returns before layout runs.
Rendering render(Node& window, const RenderOptions& options) {
  Rendering result;
  if (window.kind != Kind::window && window.kind != Kind::panel) {
    result.error = "not a window or panel";
    return result;
  }
  Size size = options.size.value_or(window.window().contentSize);
  // Rounding up keeps a partly covered last pixel: 333 points at scale 1.5 are 499.5 and become
  // 500 pixels.
  double width = std::ceil(size.width * options.scale), height = std::ceil(size.height * options.scale);
  // The comparisons are written as negated positives so that NaN is refused too, since every
  // comparison with NaN is false. Infinite sizes fail against the upper limit.
  if (!(options.scale > 0) || !(width >= 1 && height >= 1 && width <= kMaxPixels && height <= kMaxPixels)) {
    result.error = "no picture of that size";
    return result;
  }
  layout(window, {0, 0, size.width, size.height});
  // A window that sets its own appearance keeps it; the option decides only for those that follow
  // the system.
  Appearance appearance =
      window.window().appearance != Appearance::system ? window.window().appearance : options.appearance;

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  cairo_t* cairo = cairo_create(surface);
  // From here on all drawing is in points, and the painter needs no knowledge of the scale.
  cairo_scale(cairo, options.scale, options.scale);
  {
    // The block ends the painter before `cairo_destroy` releases the context it was given, and its
    // lists are read while it still exists.
    Painter painter(cairo, appearance == Appearance::dark);
    painter.window(window, {0, 0, size.width, size.height});
    result.unknownGlyphs = painter.unknownGlyphs();
    result.placeholderSymbols = painter.placeholders();
  }
  // Works on frames and text measurements, not on pixels, so its findings are filled in even if
  // the encoding below fails.
  Audit(result.cutLabels, result.outsideControls).window(window, {0, 0, size.width, size.height});
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  // Also catches a bitmap that could not be created: cairo then returns a surface in an error
  // state instead of null, and writing it reports that status.
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPNG, &result.png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    result.error = cairo_status_to_string(status);
    // Drops whatever pieces arrived before the failure, so a failed result does not carry half a
    // picture.
    result.png.clear();
    return result;
  }
  result.ok = true;
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  return result;
}

// A failed rendering returns before the file is opened, so an existing file at `path` is left as
// it was. If writing fails, the result still holds the encoded picture, with `ok` set to false.
Rendering renderToFile(Node& window, const std::string& path, const RenderOptions& options) {
  Rendering result = render(window, options);
  if (!result.ok)
    return result;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(result.png.data(), static_cast<std::streamsize>(result.png.size()));
  // Closing before the test matters, because buffered data may fail to reach the disk only at this
  // point. A file that could not be opened ends in the same failed state, so one check covers
  // opening, writing and closing.
  out.close();
  if (!out) {
    result.ok = false;
    result.error = "cannot write " + path;
  }
  return result;
}

}  // namespace gareum::ui
