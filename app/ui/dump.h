// The text dump of a view tree: one line per node, indented, deterministic, for tests to compare.
#pragma once

#include <string>
#include <string_view>

#include "ui/node.h"

namespace gareum::ui {

struct DumpOptions {
  bool frames = false;  // each laid-out node's frame, as @x,y widthxheight
  bool styles = false;  // fonts, colours and label styles that differ from the defaults
  int rows = 100;       // table rows shown at most, asked of the data source as the dump is made
};

// Kind, identifier, text, accessibility label and tool tip, state and sizes of every node, its
// children indented under it and a window's sheets after its content. A secure field shows one
// bullet per character, never its value.
std::string dump(const Node& root, const DumpOptions& options = {});

// A number as the dump writes it: whole numbers without a point, others to two places.
std::string formatNumber(double value);
// A text in double quotes, with quotes, backslashes and control characters escaped.
std::string quote(std::string_view text);

}  // namespace gareum::ui
