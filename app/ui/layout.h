// Layout: the fitting size of every node and the frames that place a tree, text measured with pango.
#pragma once

#include <limits>

#include "ui/node.h"

namespace gareum::ui {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The platform metrics the layout and the renderer share, in points.
namespace metrics {
inline constexpr double kControlHeight = 22;
inline constexpr double kSmallControlHeight = 19;
inline constexpr double kButtonPadding = 12;
inline constexpr double kSmallButtonPadding = 9;
inline constexpr double kCheckBox = 14;
inline constexpr double kCheckGap = 6;
inline constexpr double kSwitchWidth = 32;
inline constexpr double kSwitchHeight = 18;
inline constexpr double kPopUpArrows = 24;
inline constexpr double kPullDownArrow = 18;
inline constexpr double kMenuTitleKept = 40;  // what a squeezed menu keeps of its title
inline constexpr double kChoiceTitleGap = 8;
inline constexpr double kSegmentPadding = 10;
inline constexpr double kRadioRow = 18;
inline constexpr double kRadioSpacing = 4;
inline constexpr double kFieldWidth = 120;
inline constexpr double kFieldPadding = 5;
inline constexpr double kSymbol = 16;
inline constexpr double kSymbolGap = 4;
inline constexpr double kTabStrip = 24;
inline constexpr Insets kTabInsets{36, 12, 12, 12};
inline constexpr double kTabPadding = 10;
inline constexpr double kTableHeader = 24;
inline constexpr double kCellPadding = 4;
inline constexpr double kSectionHeaderGap = 6;
inline constexpr Insets kSectionRowInsets{8, 10, 8, 10};
inline constexpr double kFormSpacing = 18;
inline constexpr double kFormInset = 20;
inline constexpr double kDisclosureHeader = 20;
inline constexpr double kDisclosureGap = 8;
inline constexpr double kPopoverWidth = 340;
inline constexpr double kSpinner = 16;
inline constexpr Size kProgressBar{160, 12};
}  // namespace metrics

// The size the node wants when it may be at most `width` points wide: the content's size, with the
// node's fixed and minimum sizes applied. Hidden nodes take no space.
Size fittingSize(const Node& node, double width = kUnbounded);

// Places the node in the frame and everything under it; hidden nodes get an empty frame.
void layout(Node& node, Rect frame);
// Places a window's or panel's content in its content size.
void layout(Node& window);
// Sets a window's or panel's content size to its content's fitting size, then lays it out.
void sizeToFit(Node& window);

// The height of a section's header above its rows (0 without one).
double sectionHeaderHeight(const Node& section);

}  // namespace gareum::ui
