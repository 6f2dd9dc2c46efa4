// Panels shown on the screen.
#include "platform/panels.h"

#include <algorithm>

#include "platform/installed.h"
#include "platform/key_path.h"
#include "ui/window.h"

namespace gareum::platform {
namespace {

void collect(const ui::Node& node, std::vector<const ui::Node*>& labels) {
  if (node.hidden)
    return;
  if (node.kind == ui::Kind::label && !node.text.empty())
    labels.push_back(&node);
  for (const auto& child : node.children)
    collect(*child, labels);
}

// A label's text cut at the spans that have a background.
void addRuns(const ui::Node& label, std::vector<PanelRun>& runs) {
  const std::string& text = label.text;
  std::size_t at = 0;
  for (const ui::Span& span : label.labelStyle().spans) {
    if (!span.background || span.begin < at || span.end > text.size() || span.begin >= span.end)
      continue;
    if (span.begin > at)
      runs.push_back({text.substr(at, span.begin - at), false});
    runs.push_back({text.substr(span.begin, span.end - span.begin), true});
    at = span.end;
  }
  if (at < text.size())
    runs.push_back({text.substr(at), false});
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

GAREUM_KEY_PATH bool Panels::isVisible(const ui::Node& panel) const {
  return frame(panel).has_value();
}

std::optional<ScreenRect> Panels::frame(const ui::Node& panel) const {
  for (const Shown& entry : shown_)
    if (entry.panel == &panel)
      return entry.frame;
  return std::nullopt;
}

GAREUM_KEY_PATH Panels& panels() {
  return slot.get();
}

Panels* installPanels(Panels* panels) {
  return slot.install(panels);
}

std::string panelText(const ui::Node& panel) {
  std::string line;
  for (const PanelRun& run : panelRuns(panel))
    line += run.text;
  return line;
}

std::vector<PanelRun> panelRuns(const ui::Node& panel) {
  std::vector<const ui::Node*> labels;
  collect(panel, labels);
  std::vector<PanelRun> runs;
  for (const ui::Node* label : labels) {
    if (!runs.empty())
      runs.push_back({" · ", false});
    addRuns(*label, runs);
  }
  return runs;
}

}  // namespace gareum::platform
