// The building blocks every section of the settings window is made of, the rows that bind controls to
// the model, and the host that draws a section again after each change of its model.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_window/settings_model.h"
#include "ui/node.h"

namespace gareum::app {

// The view state of a section's blocks that outlives a redraw: help bubbles shown, advanced groups
// opened by hand, a preview's choices. Starts empty with each new section.
class ViewState {
 public:
  bool flag(std::string_view key) const;
  void set(std::string_view key, bool value);

 private:
  std::map<std::string, bool, std::less<>> flags_;
};

// What a section is drawn with.
struct ViewContext {
  ViewState& state;
  // The environment value the settings view passes down: true while it searches or shows every
  // advanced group.
  bool settingsSearching = false;
  // The width a row of the section has, in points.
  double width = 577;
  // Draws the section again after a change of view state.
  std::function<void()> redraw;
};

// A control's label: the title, an optional second line and an optional help bubble.
struct Name {
  std::string title;
  std::optional<std::string> detail;
  std::optional<std::string> info;
  std::unique_ptr<ui::Node> body(ViewContext& context) const;
};

// A help button that shows its text in a popover.
struct Info {
  std::string text;
  std::unique_ptr<ui::Node> body(ViewContext& context) const;
};

// A grey explanatory line.
struct Caption {
  std::string text;
  std::unique_ptr<ui::Node> body() const;
};

// An orange warning, with a button when it has a title.
struct Warning {
  std::string text;
  std::optional<std::string> button;
  std::function<void()> action;
  std::unique_ptr<ui::Node> body() const;
};

// The closable group of less-used settings, open while searching; one per section.
struct Advanced {
  int changed = 0;
  std::vector<std::unique_ptr<ui::Node>> content;
  std::unique_ptr<ui::Node> body(ViewContext& context);
};

// How many of the conditions hold.
template <class... Conditions>
int count(Conditions... conditions) {
  return (0 + ... + (conditions ? 1 : 0));
}

// The recommendations not in force, each with its button.
struct RecommendationSection {
  SettingsModel& model;
  std::unique_ptr<ui::Node> body(ViewContext& context) const;
};

// A switch bound to a model value, with its label in front.
std::unique_ptr<ui::Node> toggleRow(std::unique_ptr<ui::Node> label,
                                    std::string identifier,
                                    Binding<bool> binding);
// A segmented choice of stored values bound to a model value: one (segment title, value) pair each.
template <class T>
std::unique_ptr<ui::Node> choiceRow(std::unique_ptr<ui::Node> label,
                                    std::string identifier,
                                    const std::vector<std::pair<std::string, T>>& segments,
                                    Binding<T> binding);
// The same, titled by a plain text.
template <class T>
std::unique_ptr<ui::Node> choiceRow(std::string title,
                                    std::string identifier,
                                    const std::vector<std::pair<std::string, T>>& segments,
                                    Binding<T> binding);

// A one-line text field bound to a model text; every edit is assigned at once.
std::unique_ptr<ui::Node> textInput(std::string placeholder,
                                    std::string identifier,
                                    Binding<std::string> binding);
// A plain switch with its title in front.
std::unique_ptr<ui::Node> plainToggle(std::string title, std::string identifier, Binding<bool> binding);
// A text in the secondary colour, in a text style.
std::unique_ptr<ui::Node> secondaryLabel(std::string text, ui::TextStyle style = ui::TextStyle::body);

// A horizontal row of the nodes, vertically centred; null nodes are left out.
template <class... Nodes>
std::unique_ptr<ui::Node> row(double spacing, Nodes... nodes) {
  auto stack = ui::stack(ui::Axis::horizontal, spacing, ui::Alignment::center);
  (
      [&](std::unique_ptr<ui::Node> node) {
        if (node)
          stack->add(std::move(node));
      }(std::move(nodes)),
      ...);
  return stack;
}

// A page of the settings window, drawn from its model each time.
class SettingsSection {
 public:
  virtual ~SettingsSection() = default;
  virtual std::unique_ptr<ui::Node> body(ViewContext& context) = 0;
  // After each drawing, with the node that holds it.
  virtual void drawn(ui::Node& content) {}
};

// Holds a section's drawing and draws it again, once per turn of the main queue, after its model
// changed or its view state did.
class SectionHost {
 public:
  // `windowWidth` is the width of the window's content the section fills.
  SectionHost(SettingsModel& model, std::unique_ptr<SettingsSection> section, double windowWidth = 637);
  ~SectionHost();
  SectionHost(const SectionHost&) = delete;
  SectionHost& operator=(const SectionHost&) = delete;

  // The node whose one child is the section's drawing; a window holds it.
  std::unique_ptr<ui::Node> takeContent();
  ui::Node& content() { return *holder_; }
  void setSearching(bool searching);
  // Draws the section now.
  void redraw();

 private:
  void scheduleRedraw();

  std::unique_ptr<SettingsSection> section_;
  ViewState state_;
  bool searching_ = false;
  double width_;
  std::unique_ptr<ui::Node> owned_;
  ui::Node* holder_;
  bool scheduled_ = false;
  ChangeSignal::Token token_;
  std::shared_ptr<SectionHost*> self_;
};

// The choice rows, for any value kind with equality.
template <class T>
std::unique_ptr<ui::Node> choiceRow(std::unique_ptr<ui::Node> label,
                                    std::string identifier,
                                    const std::vector<std::pair<std::string, T>>& segments,
                                    Binding<T> binding) {
  std::vector<std::string> titles;
  int selected = -1;
  for (std::size_t index = 0; index < segments.size(); ++index) {
    titles.push_back(segments[index].first);
    if (segments[index].second == binding.get())
      selected = static_cast<int>(index);
  }
  auto control = ui::segmented("", titles, selected);
  control->identifier = identifier;
  ui::Node* node = control.get();
  std::vector<T> values;
  for (const auto& segment : segments)
    values.push_back(segment.second);
  control->action = [node, values, set = binding.set] {
    int index = node->choice().selected;
    if (index >= 0 && index < static_cast<int>(values.size()))
      set(values[index]);
  };
  auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  if (label) {
    label->grows = true;
    row->add(std::move(label));
  }
  row->add(std::move(control));
  return row;
}

template <class T>
std::unique_ptr<ui::Node> choiceRow(std::string title,
                                    std::string identifier,
                                    const std::vector<std::pair<std::string, T>>& segments,
                                    Binding<T> binding) {
  return choiceRow(ui::label(std::move(title)), std::move(identifier), segments, std::move(binding));
}

}  // namespace gareum::app
