// Panels shown on the screen.
#include "platform/panels.h"

#include <algorithm>

#include "platform/installed.h"
#include "ui/window.h"

namespace gareum::platform {
namespace {

void collect(const ui::Node& node, std::vector<std::string>& texts) {
  if (node.hidden)
    return;
  if (node.kind == ui::Kind::label && !node.text.empty())
    texts.push_back(node.text);
  for (const auto& child : node.children)
    collect(*child, texts);
}

Panels& machinePanels() {
  static Panels panels;
  return panels;
}
Installed<Panels> slot(&machinePanels);

}  // namespace

void Panels::show(ui::Node& panel, const ScreenRect& frame) {
  std::erase_if(shown_, [&](const Shown& entry) { return entry.panel == &panel; });
  shown_.insert(shown_.begin(), Shown{&panel, frame});
  panel.window().origin = {frame.x, frame.y};
  panel.window().contentSize = {frame.width, frame.height};
  ui::orderFront(panel);
  if (changed_)
    changed_();
}

void Panels::hide(ui::Node& panel) {
  std::erase_if(shown_, [&](const Shown& entry) { return entry.panel == &panel; });
  ui::orderOut(panel);
  if (changed_)
    changed_();
}

bool Panels::isVisible(const ui::Node& panel) const {
  return frame(panel).has_value();
}

std::optional<ScreenRect> Panels::frame(const ui::Node& panel) const {
  for (const Shown& entry : shown_)
    if (entry.panel == &panel)
      return entry.frame;
  return std::nullopt;
}

Panels& panels() {
  return slot.get();
}

Panels* installPanels(Panels* panels) {
  return slot.install(panels);
}

std::string panelText(const ui::Node& panel) {
  std::vector<std::string> texts;
  collect(panel, texts);
  std::string line;
  for (const std::string& text : texts)
    line += (line.empty() ? "" : " · ") + text;
  return line;
}

}  // namespace gareum::platform
