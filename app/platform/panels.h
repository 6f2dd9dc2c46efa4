// Panels on the screen: view trees of kind panel shown in front at a screen position without
// activating the application, and what is shown now.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_range.h"
#include "ui/node.h"

namespace gareum::platform {

// Everything here runs on the main queue, as all interface work does.
class Panels {
 public:
  virtual ~Panels() = default;

  // Shows `panel` (its window state says how it looks) with its frame at `frame` in screen
  // coordinates, in front of other windows, without making the application active. A shown panel moves.
  virtual void show(ui::Node& panel, const ScreenRect& frame);
  virtual void hide(ui::Node& panel);
  bool isVisible(const ui::Node& panel) const;
  std::optional<ScreenRect> frame(const ui::Node& panel) const;

  struct Shown {
    const ui::Node* panel;
    ScreenRect frame;
  };
  // The panels shown now, front to back.
  const std::vector<Shown>& shown() const { return shown_; }

  // Called after every show or hide.
  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

  // Whether panels are drawn at their frames; a terminal host shows only their text, so a panel's
  // size need not be measured there.
  bool drawsFrames() const { return draws_frames_; }
  void setDrawsFrames(bool draws) { draws_frames_ = draws; }

 private:
  bool draws_frames_ = true;
  std::vector<Shown> shown_;
  std::function<void()> changed_;
};

Panels& panels();
// Installs `panels`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// machine's own back.
Panels* installPanels(Panels* panels);

// The visible text of a panel: the text of its labels that are not hidden, in tree order, joined by
// " · " (a status line's worth).
std::string panelText(const ui::Node& panel);
// The same text in runs, a run marked where a label's styled span has a background of its own (the
// highlighted item of a list).
struct PanelRun {
  std::string text;
  bool highlighted = false;
  bool operator==(const PanelRun&) const = default;
};
std::vector<PanelRun> panelRuns(const ui::Node& panel);

}  // namespace gareum::platform
