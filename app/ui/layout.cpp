// A small deterministic layout engine: stacks and grouped lists, fixed sizes, and measured text.
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "ui/icon_family.h"
#include "ui/text.h"

namespace gareum::ui {

namespace {

using namespace metrics;

// Sizes measured during one public call: a tree is measured many times over while it is placed.
class Pass {
 public:
  // The outermost Pass on a thread starts with an empty cache, and the Passes made inside it share
  // that cache. Sizes must not outlive the outer call, because nodes may change between calls.
  Pass() {
    if (depth_++ == 0)
      sizes().clear();
  }
  // Clearing at the end leaves no entry under the address of a node that is later freed, an
  // address a new node could take.
  ~Pass() {
    if (--depth_ == 0)
      sizes().clear();
  }
  // A copy would lower depth_ when destroyed without having raised it, and so end the pass early.
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Keyed by node and offered width, since wrapped text has another height at another width.
  // std::map keeps references to its entries valid on insertion, and nested calls add entries
  // while outer ones are still measuring.
  static std::map<std::pair<const Node*, double>, Size>& sizes() {
    thread_local std::map<std::pair<const Node*, double>, Size> cache;
    return cache;
  }

 private:
  static thread_local int depth_;
};
thread_local int Pass::depth_ = 0;

// An infinite width stands for no limit. Shares of leftover or missing space can't be reckoned
// from it, so callers test for it first.
bool finite(double value) {
  return std::isfinite(value);
}

// The kinds that listFit measures and placeList places. One without a case in listStyle, as
// popover is, becomes a column with no spacing or insets.
bool isList(Kind kind) {
  return kind == Kind::stack || kind == Kind::form || kind == Kind::section || kind == Kind::disclosure ||
         kind == Kind::popover;
}

// Children that take part in the flow: shown, and not popovers (which float over their anchor).
std::vector<Node*> flow(const Node& node) {
  std::vector<Node*> children;
  // A closed group has no flow, so it is measured and placed as its header alone.
  if (node.kind == Kind::disclosure && !node.disclosure().expanded)
    return children;
  for (const auto& child : node.children)
    if (!child->hidden && child->kind != Kind::popover)
      children.push_back(child.get());
  return children;
}

double textWidth(std::string_view content, const Font& font) {
  return text::measure(content, font).width;
}

Size textSize(std::string_view content, const Font& font) {
  return text::measure(content, font);
}

// How a list-like container lays out its children, as a stack would.
Stack listStyle(const Node& node) {
  switch (node.kind) {
    case Kind::stack:
      return node.stack();
    case Kind::form:
      return {Axis::vertical, kFormSpacing, Alignment::fill, Distribution::natural, uniform(kFormInset)};
    case Kind::section: {
      // The header's height goes into the top inset, so the rows start beneath it. The spacing
      // covers the lower inset of one row, the upper inset of the next and one point more.
      Insets insets = kSectionRowInsets;
      insets.top += sectionHeaderHeight(node);
      return {Axis::vertical, kSectionRowInsets.top + kSectionRowInsets.bottom + 1, Alignment::fill,
              Distribution::natural, insets};
    }
    case Kind::disclosure: {
      double top = kDisclosureHeader + (node.disclosure().expanded ? kDisclosureGap : 0);
      return {Axis::vertical, kDisclosureGap, Alignment::fill, Distribution::natural, {top, 0, 0, 0}};
    }
    default:
      return {Axis::vertical, 0, Alignment::fill, Distribution::natural, {}};
  }
}

// A child's own spacing wins even when it is 0, because its presence is tested and not its value.
double spacingAfter(const Node& child, const Stack& style) {
  return child.spacingAfter ? *child.spacingAfter : style.spacing;
}

double totalSpacing(const std::vector<Node*>& children, const Stack& style) {
  double total = 0;
  // Writing i + 1 < size keeps an empty list from wrapping round, as size - 1 would. The last
  // child's spacing isn't counted: three children at spacing 8, the second set to 20, give 8 + 20
  // = 28.
  for (std::size_t i = 0; i + 1 < children.size(); ++i)
    total += spacingAfter(*children[i], style);
  return total;
}

// Whether a child takes the full breadth across the axis. A separator does so unasked, which draws
// its 1 by 1 size out into a line.
bool stretches(const Node& child, const Stack& style) {
  return child.fill || style.alignment == Alignment::fill || child.kind == Kind::separator;
}

bool growsInStack(const Node& child) {
  return child.grows || child.kind == Kind::spacer;
}

// Controls keep their width when a row is too narrow; text and containers give way.
bool shrinks(const Node& child) {
  switch (child.kind) {
    case Kind::button:
    case Kind::checkBox:
    case Kind::popUp:
    case Kind::segmented:
    case Kind::radioGroup:
    case Kind::image:
    case Kind::progress:
    case Kind::separator:
    case Kind::spacer:
      return false;
    default:
      return !child.width;
  }
}

// A pop-up menu gives up width after text and containers have, down to a few characters of its
// title: its face then cuts the title short, and the buttons beside it stay where they are.
bool menuYields(const Node& child) {
  return child.kind == Kind::popUp && !child.choice().pullsDown && !child.width;
}

double choiceTitleWidth(const Node& node);

// The outer min keeps the floor at or below the width passed in, so what a menu can give is never
// negative, even when its minWidth asks for more.
double menuFloor(const Node& child, double natural) {
  return std::min(natural, std::max(child.minWidth.value_or(0), choiceTitleWidth(child) + kSegmentPadding +
                                                                    kPopUpArrows + kMenuTitleKept));
}

// Takes `over` points from the menus of a row, each in proportion to what it can give.
void squeezeMenus(const std::vector<Node*>& children, std::vector<double>& widths, double over) {
  // Menus of 120 and 80 with floors of 60 and 60 can give 60 + 20 = 80; if the row is 40 over, the
  // share is 0.5 and they end at 90 and 70.
  double room = 0;
  for (std::size_t i = 0; i < children.size(); ++i)
    if (menuYields(*children[i]))
      room += widths[i] - menuFloor(*children[i], widths[i]);
  if (room <= 0)
    return;
  double share = std::min(1.0, over / room);
  for (std::size_t i = 0; i < children.size(); ++i)
    if (menuYields(*children[i]))
      widths[i] -= (widths[i] - menuFloor(*children[i], widths[i])) * share;
}

// The widths of a horizontal list's children in `inner` points, before any growth.
std::vector<double> rowWidths(const std::vector<Node*>& children, double inner, const Stack& style) {
  std::vector<double> widths;
  if (children.empty())
    return widths;
  double spacing = totalSpacing(children, style);
  // Equal shares replace the natural widths, even where a child needs more. Without a limit there
  // is nothing to divide, so each child gets the width of the widest.
  if (style.distribution == Distribution::fillEqually) {
    double each = 0;
    if (finite(inner)) {
      each = std::max(0.0, (inner - spacing) / static_cast<double>(children.size()));
    } else {
      for (Node* child : children)
        each = std::max(each, fittingSize(*child).width);
    }
    return std::vector<double>(children.size(), each);
  }
  double total = 0, shrinkable = 0;
  for (Node* child : children) {
    widths.push_back(fittingSize(*child).width);
    total += widths.back();
    if (shrinks(*child))
      shrinkable += widths.back();
  }
  // Scales the natural widths up or down to fill the row: 100 and 50 in 300 points without spacing
  // become 200 and 100.
  if (style.distribution == Distribution::fillProportionally) {
    if (finite(inner) && total > 0)
      for (double& width : widths)
        width *= std::max(0.0, inner - spacing) / total;
    return widths;
  }
  // Labels of 120 and 60, a button of 60 and two gaps of 10 need 260 points. In 224 they are 36
  // over; the labels give 24 and 12 in proportion to their widths, and the button keeps its 60.
  double over = total + spacing - inner;
  if (finite(inner) && over > 0 && shrinkable > 0) {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (shrinks(*children[i]))
        widths[i] = std::max(0.0, widths[i] - over * widths[i] / shrinkable);
    // Text wrapped at its new width may need less than its share, so it is measured again there;
    // min keeps it from growing back.
    for (std::size_t i = 0; i < children.size(); ++i)
      if (shrinks(*children[i]))
        widths[i] = std::min(widths[i], fittingSize(*children[i], widths[i]).width);
  }
  // Menus aren't counted in shrinkable, so they are asked last, for what the step above couldn't
  // recover.
  if (finite(inner)) {
    double used = spacing;
    for (double width : widths)
      used += width;
    if (used > inner)
      squeezeMenus(children, widths, used - inner);
  }
  return widths;
}

double disclosureHeaderWidth(const Node& node) {
  const std::string& detail = node.disclosure().detail;
  return kSymbol + textWidth(node.text, node.font) +
         (detail.empty() ? 0 : kChoiceTitleGap + textWidth(detail, styleFont(TextStyle::caption)));
}

// The measuring twin of placeList: both take style, flow, spacing and row widths from the same
// helpers. A change to one has to be matched in the other, or lists get sizes their children don't
// fit.
Size listFit(const Node& node, double width) {
  Stack style = listStyle(node);
  const Insets& insets = style.insets;
  double inner = width - insets.left - insets.right;
  std::vector<Node*> children = flow(node);
  double spacing = totalSpacing(children, style);
  Size content;
  if (style.axis == Axis::vertical) {
    double tallest = 0;
    for (Node* child : children) {
      Size size = fittingSize(*child, inner);
      content.width = std::max(content.width, size.width);
      content.height += size.height;
      tallest = std::max(tallest, size.height);
    }
    // Placing cuts the height into equal parts, so each part must hold the tallest child: heights
    // of 20 and 50 need 100, not 70.
    if (style.distribution == Distribution::fillEqually)
      content.height = tallest * static_cast<double>(children.size());
    content.height += spacing;
  } else {
    // Widths come first, because the height of wrapping text depends on the width it ends up with.
    std::vector<double> widths = rowWidths(children, inner, style);
    for (std::size_t i = 0; i < children.size(); ++i) {
      content.width += widths[i];
      content.height = std::max(content.height, fittingSize(*children[i], widths[i]).height);
    }
    content.width += spacing;
  }
  // The header isn't a child, so its width is taken in here; a closed group gets its width from
  // this alone.
  if (node.kind == Kind::disclosure)
    content.width = std::max(content.width, disclosureHeaderWidth(node));
  return {content.width + insets.left + insets.right, content.height + insets.top + insets.bottom};
}

// PNG bytes win over the file. The first 24 bytes are enough for a PNG, whose width and height
// stand at offsets 16 and 20.
std::optional<Size> pngSize(const Image& image) {
  std::string header = image.png.substr(0, 24);
  if (header.empty() && !image.file.empty()) {
    std::ifstream in(image.file, std::ios::binary);
    header.resize(24);
    in.read(header.data(), 24);
    // Cut to what was really read: a file that can't be opened leaves 0 bytes, and so no size.
    header.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    // An icon family holds several pictures, so the whole file is read and the size is that of the
    // picture readIconFamily picks.
    if (isIconFamily(header)) {
      in.seekg(0);
      std::string family((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (std::optional<IconPicture> picture = readIconFamily(family))
        return Size{static_cast<double>(picture->width), static_cast<double>(picture->height)};
      return std::nullopt;
    }
  }
  if (header.size() < 24 || header.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  auto number = [&header](std::size_t at) {
    double value = 0;
    // Builds the number from its highest byte down: 0, 0, 1, 0 gives 256. The cast keeps bytes of
    // 128 and up from counting as negative.
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(header[i]);
    return value;
  };
  return Size{number(16), number(20)};
}

Size labelFit(const Node& node, double width) {
  text::Spec spec = text::labelSpec(node);
  double limit = width;
  if (spec.wraps) {
    // The narrower of the offered and the preferred width is used: 300 preferred in 400 offered
    // wraps at 300.
    double preferred = node.labelStyle().preferredMaxWidth;
    if (preferred > 0)
      limit = std::min(limit, preferred);
    if (finite(limit))
      spec.width = limit;
    return text::measure(spec);
  }
  Size size = text::measure(spec);
  if (finite(width))
    size.width = std::min(size.width, width);
  return size;
}

Size buttonFit(const Node& node) {
  const Button& button = node.button();
  Font font = text::controlFont(node);
  Size title = node.text.empty() ? Size{0, text::lineHeight(font)} : textSize(node.text, font);
  double symbol = button.symbol.empty() ? 0 : kSymbol + (node.text.empty() ? 0 : kSymbolGap);
  switch (button.bezel) {
    case Bezel::rounded: {
      // The height follows from the control size alone, so rounded buttons of one size line up
      // whatever their titles.
      bool small = button.size == ControlSize::small;
      double padding = small ? kSmallButtonPadding : kButtonPadding;
      return {title.width + symbol + 2 * padding, small ? kSmallControlHeight : kControlHeight};
    }
    case Bezel::inline_:
      return {title.width + symbol + 16, title.height + 2};
    case Bezel::borderless:
    case Bezel::link:
      return {title.width + symbol, std::max(title.height, symbol > 0 ? kSymbol : 0.0)};
  }
  return title;
}

double choiceTitleWidth(const Node& node) {
  return node.text.empty() ? 0 : textWidth(node.text, node.font) + kChoiceTitleGap;
}

Size choiceFit(const Node& node) {
  const auto& items = node.choice().items;
  double lineHeight = text::lineHeight(node.font);
  // A pull-down is as wide as its face, not its commands. Its text is that face, so no title width
  // is added in front.
  if (node.kind == Kind::popUp && node.choice().pullsDown)
    return {textWidth(pullDownTitle(node), node.font) + kSegmentPadding + kPullDownArrow,
            std::max(kControlHeight, lineHeight + 6)};
  if (node.kind == Kind::radioGroup) {
    double widest = 0;
    for (const auto& item : items)
      widest = std::max(widest, textWidth(item.title, node.font));
    double count = static_cast<double>(items.size());
    return {choiceTitleWidth(node) + kCheckBox + kCheckGap + widest,
            count * std::max(kRadioRow, lineHeight) + std::max(0.0, count - 1) * kRadioSpacing};
  }
  double width = 0;
  for (const auto& item : items) {
    double each = textWidth(item.title, node.font);
    // A pop-up takes its widest item, so choosing another doesn't resize it; segments stand side
    // by side and add up, each padded on both sides.
    width = node.kind == Kind::popUp ? std::max(width, each) : width + each + 2 * kSegmentPadding;
  }
  if (node.kind == Kind::popUp)
    width += kSegmentPadding + kPopUpArrows;
  return {choiceTitleWidth(node) + width, std::max(kControlHeight, lineHeight + 6)};
}

Size fieldFit(const Node& node, double width) {
  // These fields ask for a fixed width whatever they hold, so typing doesn't move the controls
  // around them.
  if (node.kind != Kind::textView)
    return {kFieldWidth, std::max(kControlHeight, text::lineHeight(node.font) + 6)};
  text::Spec spec;
  spec.text = node.text;
  spec.font = node.font;
  spec.wraps = true;
  if (finite(width))
    spec.width = std::max(0.0, width - 2 * kFieldPadding);
  Size size = text::measure(spec);
  return {size.width + 2 * kFieldPadding, size.height + 2 * kFieldPadding};
}

Size tableFit(const Node& node) {
  const Table& table = node.table();
  double width = 0;
  for (const auto& column : table.columns)
    width += column.width;
  double header = table.headerVisible ? kTableHeader : 0;
  return {width, header + table.rowHeight * rowCount(node)};
}

Size tabViewFit(const Node& node, double width) {
  double strip = 0;
  Size content;
  // Measures the tabs that aren't selected as well, so switching between them doesn't change the
  // size.
  for (const auto& tab : node.children) {
    strip += textWidth(tab->text, node.font) + 2 * kTabPadding;
    Size size = fittingSize(*tab, width - kTabInsets.left - kTabInsets.right);
    content.width = std::max(content.width, size.width);
    content.height = std::max(content.height, size.height);
  }
  return {std::max(strip, content.width) + kTabInsets.left + kTabInsets.right,
          content.height + kTabInsets.top + kTabInsets.bottom};
}

// The children lie over one another in one rectangle, as layout places them, so the largest extent
// each way counts and not the sum.
Size contentFit(const Node& node, double width) {
  Size size;
  for (Node* child : flow(node)) {
    Size each = fittingSize(*child, width);
    size.width = std::max(size.width, each.width);
    size.height = std::max(size.height, each.height);
  }
  return size;
}

Size intrinsic(const Node& node, double width) {
  if (isList(node.kind))
    return listFit(node, width);
  switch (node.kind) {
    case Kind::window:
    case Kind::panel:
    case Kind::tab:
      return contentFit(node, width);
    case Kind::scrollView: {
      double border = node.scroll().bordered ? 2 : 0;
      // The content's height is left out, as it can scroll: the view's room must come from a set
      // or minimum height, from growing or from being stretched.
      return {contentFit(node, width - border).width + border, 0};
    }
    case Kind::tabView:
      return tabViewFit(node, width);
    case Kind::label:
      return labelFit(node, width);
    case Kind::button:
      return buttonFit(node);
    case Kind::checkBox: {
      Font font = node.font;
      Size title = node.text.empty() ? Size{} : textSize(node.text, font);
      if (node.check().switchStyle)
        return {title.width + (node.text.empty() ? 0 : kChoiceTitleGap) + kSwitchWidth,
                std::max(title.height, kSwitchHeight)};
      return {kCheckBox + (node.text.empty() ? 0 : kCheckGap + title.width), std::max(title.height, 16.0)};
    }
    case Kind::radioGroup:
    case Kind::popUp:
    case Kind::segmented:
      return choiceFit(node);
    case Kind::textField:
    case Kind::searchField:
    case Kind::secureField:
    case Kind::textView:
      return fieldFit(node, width);
    case Kind::table:
      return tableFit(node);
    case Kind::separator:
      return {1, 1};
    case Kind::image:
      // Symbols, and pictures whose size can't be read, count as a square of kSymbol.
      return pngSize(node.image()).value_or(Size{kSymbol, kSymbol});
    case Kind::progress:
      return node.progress().spinning ? Size{kSpinner, kSpinner} : kProgressBar;
    default:
      return {};
  }
}

void clearFrames(Node& node) {
  node.frame = {};
  for (auto& child : node.children)
    clearFrames(*child);
}

void placePopovers(Node& node) {
  for (auto& child : node.children) {
    if (child->kind != Kind::popover)
      continue;
    if (child->hidden) {
      clearFrames(*child);
      continue;
    }
    Size size = fittingSize(*child, kPopoverWidth);
    // Hangs 4 points under the node that holds it, from its left edge, whatever else lies there.
    layout(*child, {node.frame.x, node.frame.maxY() + 4, size.width, size.height});
  }
}

// How many points of height the node can give up when a column is too short for it: a form or a
// scroll view scrolls what it no longer shows, and a stack passes on what its children can give.
double heightGiven(const Node& node, double width) {
  if (node.hidden || node.height)
    return 0;
  Size fit = fittingSize(node, width);
  double floor = node.minHeight.value_or(0);
  double given = 0;
  if (node.kind == Kind::form || node.kind == Kind::scrollView) {
    // Offers all of its height; the clamp at the end holds it to minHeight.
    given = fit.height;
  } else if (node.kind == Kind::stack) {
    Stack style = node.stack();
    double inner = width - style.insets.left - style.insets.right;
    std::vector<Node*> children = flow(node);
    if (style.axis == Axis::vertical) {
      for (Node* child : children)
        given += heightGiven(*child, inner);
    } else {
      // A row is as short as its tallest child can become.
      std::vector<double> widths = rowWidths(children, inner, style);
      double tallest = 0;
      for (std::size_t i = 0; i < children.size(); ++i)
        tallest = std::max(
            tallest, fittingSize(*children[i], widths[i]).height - heightGiven(*children[i], widths[i]));
      // Children of 100 and 40 that can give 70 and 0 go down to 30 and 40, so a row 100 high
      // inside its insets can give 100 - 40 = 60.
      given = fit.height - style.insets.top - style.insets.bottom - tallest;
    }
  }
  return std::clamp(std::min(given, fit.height - floor), 0.0, fit.height);
}

// Takes `over` points from the children of a column that can give height, each in proportion to what
// it can give.
void yieldHeight(const std::vector<Node*>& children,
                 std::vector<double>& lengths,
                 double width,
                 double over) {
  std::vector<double> given;
  double room = 0;
  for (Node* child : children) {
    given.push_back(heightGiven(*child, width));
    room += given.back();
  }
  if (room <= 0)
    return;
  // When the children can't give enough, the share stops at 1 and the column still runs past its
  // end.
  double share = std::min(1.0, over / room);
  for (std::size_t i = 0; i < children.size(); ++i)
    lengths[i] -= given[i] * share;
}

// Settles the lengths along the axis first, from natural sizes through yielding or growth, and
// then gives each child its breadth and position in order.
void placeList(Node& node, const Rect& frame) {
  Stack style = listStyle(node);
  Rect inner{frame.x + style.insets.left, frame.y + style.insets.top,
             std::max(0.0, frame.width - style.insets.left - style.insets.right),
             std::max(0.0, frame.height - style.insets.top - style.insets.bottom)};
  std::vector<Node*> children = flow(node);
  if (children.empty())
    return;
  double spacing = totalSpacing(children, style);
  bool vertical = style.axis == Axis::vertical;

  std::vector<double> lengths;  // along the axis
  if (vertical) {
    for (Node* child : children)
      lengths.push_back(fittingSize(*child, inner.width).height);
    if (style.distribution == Distribution::fillEqually)
      lengths.assign(children.size(),
                     std::max(0.0, (inner.height - spacing) / static_cast<double>(children.size())));
  } else {
    lengths = rowWidths(children, inner.width, style);
  }
  double used = spacing;
  int growers = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    used += lengths[i];
    growers += growsInStack(*children[i]) ? 1 : 0;
  }
  double spare = (vertical ? inner.height : inner.width) - used;
  // A stack too short for its column: what scrolls gives up what it can. A form keeps its content
  // whole, since it scrolls itself.
  if (vertical && node.kind == Kind::stack && spare < 0 && style.distribution == Distribution::natural)
    yieldHeight(children, lengths, inner.width, -spare);
  // Growers split the spare room evenly, whatever their own size: 60 points between two add 30 to
  // each.
  if (spare > 0 && growers > 0 && style.distribution == Distribution::natural)
    for (std::size_t i = 0; i < children.size(); ++i)
      if (growsInStack(*children[i]))
        lengths[i] += spare / growers;

  double across = vertical ? inner.width : inner.height;
  double at = vertical ? inner.y : inner.x;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node& child = *children[i];
    double breadth;
    if (stretches(child, style)) {
      breadth = across;
    } else if (vertical) {
      breadth = std::min(fittingSize(child, inner.width).width, across);
    } else {
      // The height is measured at the final width. A child taller than the row gives up what it
      // can and runs past the edge with the rest.
      breadth = fittingSize(child, lengths[i]).height;
      if (breadth > across)
        breadth = std::max(across, breadth - heightGiven(child, lengths[i]));
    }
    double offset = 0;
    if (style.alignment == Alignment::center)
      offset = (across - breadth) / 2;
    else if (style.alignment == Alignment::trailing)
      offset = across - breadth;
    if (vertical)
      layout(child, {inner.x + offset, at, breadth, lengths[i]});
    else
      layout(child, {at, inner.y + offset, lengths[i], breadth});
    // Steps by the same spacing that totalSpacing added up, so the last child ends where the
    // reckoning above put it.
    at += lengths[i] + spacingAfter(child, style);
  }
}

void placeScroll(Node& node, const Rect& frame) {
  double border = node.scroll().bordered ? 1 : 0;
  for (Node* child : flow(node)) {
    // Without a horizontal scroller the document is as wide as the scroll view's inside.
    double inside = std::max(0.0, frame.width - 2 * border);
    double width =
        node.scroll().horizontalScroller ? std::max(inside, fittingSize(*child, inside).width) : inside;
    // A document shorter than the view is stretched to fill it.
    double height = std::max(fittingSize(*child, width).height, frame.height - 2 * border);
    // Scrolling moves the document's frame up: with the view at 100, a border of 1 and an offset
    // of 40, it starts at 61.
    layout(*child, {frame.x + border, frame.y + border - node.scroll().offset, width, height});
  }
}

}  // namespace

// listStyle puts this into the top inset, so measuring and placing agree on where the rows begin.
double sectionHeaderHeight(const Node& section) {
  if (section.text.empty())
    return 0;
  return textSize(section.text, {13, Weight::semibold}).height + kSectionHeaderGap;
}

Size fittingSize(const Node& node, double width) {
  if (node.hidden)
    return {};
  Pass pass;
  auto key = std::make_pair(&node, width);
  auto& cache = Pass::sizes();
  if (auto found = cache.find(key); found != cache.end())
    return found->second;
  // Content is measured at the node's set width if it has one, so that wrapped text gets the
  // height it needs there.
  double available = node.width ? *node.width : width;
  Size size = intrinsic(node, available);
  if (node.width)
    size.width = *node.width;
  if (node.maxWidth)
    size.width = std::min(size.width, *node.maxWidth);
  if (node.height)
    size.height = *node.height;
  // Minimums are applied last and so win: a maxWidth of 100 with a minWidth of 120 gives 120.
  if (node.minWidth)
    size.width = std::max(size.width, *node.minWidth);
  if (node.minHeight)
    size.height = std::max(size.height, *node.minHeight);
  cache.emplace(key, size);
  return size;
}

// Frames share one coordinate system: a child's frame is not relative to its parent's. The Pass
// keeps sizes for the whole descent, so what they depend on must not change meanwhile.
void layout(Node& node, Rect frame) {
  Pass pass;
  if (node.hidden) {
    clearFrames(node);
    return;
  }
  node.frame = frame;
  // The placing below passes these children over, so frames from an earlier layout are cleared
  // here.
  for (auto& child : node.children)
    if (child->hidden || (node.kind == Kind::disclosure && !node.disclosure().expanded))
      clearFrames(*child);
  if (isList(node.kind)) {
    placeList(node, frame);
  } else if (node.kind == Kind::scrollView) {
    placeScroll(node, frame);
  } else if (node.kind == Kind::tabView) {
    Rect content{frame.x + kTabInsets.left, frame.y + kTabInsets.top,
                 std::max(0.0, frame.width - kTabInsets.left - kTabInsets.right),
                 std::max(0.0, frame.height - kTabInsets.top - kTabInsets.bottom)};
    // Tabs that aren't selected are placed in the same area too, so they have frames before they
    // are chosen.
    for (auto& tab : node.children)
      layout(*tab, content);
  } else {
    for (Node* child : flow(node))
      layout(*child, frame);
  }
  placePopovers(node);
}

// The content starts at the origin, whatever the window's place on the screen. The walk follows
// children and not the window's sheets, so a sheet needs a call of its own.
void layout(Node& window) {
  const Size& size = window.window().contentSize;
  layout(window, {0, 0, size.width, size.height});
}

void sizeToFit(Node& window) {
  Pass pass;
  // With no width limit, text wraps only where a width is set or preferred. The window node's own
  // size limits play no part, as contentFit looks at the children alone.
  window.window().contentSize = contentFit(window, kUnbounded);
  layout(window);
}

}  // namespace gareum::ui
