// The settings window's building blocks and the section host.
#include "settings_window/settings_blocks.h"

#include "platform/main_queue.h"
#include "ui/layout.h"

namespace gareum::app {

namespace {

// Provides the rows and groups that settings sections are made of, and the host that draws a
// section and redraws it on change. Nodes are thrown away at each redraw, so what must last, such
// as an open bubble or group, lives in the host's ViewState and is read back through the
// ViewContext. A control's action changes that state or a binding and then asks for a drawing,
// which the host puts off to the main queue and merges with others already waiting. The host gives
// its content node away but keeps a pointer to it for later drawings.
constexpr std::string_view kAdvancedOpen = "advanced";

std::unique_ptr<ui::Node> coloured(std::unique_ptr<ui::Node> node, ui::Colour colour) {
  node->colour = colour;
  return node;
}

}  // namespace

bool ViewState::flag(std::string_view key) const {
  // A key that was never set reads as false, so bubbles and groups start closed without any setup.
  auto found = flags_.find(key);
  return found != flags_.end() && found->second;
}

void ViewState::set(std::string_view key, bool value) {
  flags_.insert_or_assign(std::string(key), value);
}

std::unique_ptr<ui::Node> Name::body(ViewContext& context) const {
  auto column = ui::stack(ui::Axis::vertical, 2, ui::Alignment::leading);
  auto first = ui::stack(ui::Axis::horizontal, 4, ui::Alignment::center);
  first->add(ui::label(title));
  if (info)
    first->add(Info{*info}.body(context));
  column->add(std::move(first));
  if (detail)
    column->add(secondaryLabel(*detail, ui::TextStyle::caption));
  return column;
}

std::unique_ptr<ui::Node> Info::body(ViewContext& context) const {
  // The text itself is the key, so two info buttons with the same text under one state open and
  // close together.
  const std::string key = "info:" + text;
  auto button = ui::button("");
  button->button().bezel = ui::Bezel::borderless;
  button->button().symbol = "info.circle";
  button->colour = ui::Colour::secondary;
  button->toolTip = text;
  button->label = "설명";
  // The handler outlives this Info and the context, so it copies the key and redraw; only the
  // state is held by reference and must outlive the button.
  button->action = [&state = context.state, key, redraw = context.redraw] {
    state.set(key, !state.flag(key));
    if (redraw)
      redraw();
  };
  // The bubble exists only while its flag is set: a second press clears the flag and the next
  // drawing leaves it out.
  if (context.state.flag(key)) {
    auto bubble = ui::stack(ui::Axis::vertical, 0, ui::Alignment::leading, ui::uniform(14));
    bubble->width = ui::metrics::kPopoverWidth;
    bubble->add(ui::wrappingLabel(text, ui::styleFont(ui::TextStyle::callout)));
    button->add(ui::popover(std::move(bubble)));
  }
  return button;
}

std::unique_ptr<ui::Node> Caption::body() const {
  return secondaryLabel(text, ui::TextStyle::caption);
}

std::unique_ptr<ui::Node> Warning::body() const {
  const ui::Font callout = ui::styleFont(ui::TextStyle::callout);
  auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::leading);
  row->add(coloured(ui::symbolImage("exclamationmark.triangle.fill", ui::Size{16, 16}), ui::Colour::orange));
  auto column = ui::stack(ui::Axis::vertical, 4, ui::Alignment::leading);
  column->grows = true;
  column->add(ui::wrappingLabel(text, callout));
  if (button) {
    auto press = ui::button(*button, action);
    press->font = callout;
    column->add(std::move(press));
  }
  row->add(std::move(column));
  return row;
}

// Moves the nodes out of content, so one Advanced can be drawn only once; each drawing needs a
// newly made one.
std::unique_ptr<ui::Node> Advanced::body(ViewContext& context) {
  auto section = ui::section();
  const bool searching = context.settingsSearching;
  // A search forces the group open without touching the stored flag, so that matches inside it can
  // be seen.
  auto group = ui::disclosure("고급", context.state.flag(kAdvancedOpen) || searching);
  if (changed >= 1)
    group->disclosure().detail = "기본값과 다른 항목 " + std::to_string(changed) + "개";
  ui::Node* node = group.get();
  group->action = [node, &state = context.state, searching, redraw = context.redraw] {
    // The node's value is stored before the lines below may force it open again; in the other
    // order a search would store true in place of the user's choice.
    state.set(kAdvancedOpen, node->disclosure().expanded);
    // A search keeps every group open; the user's own choice comes back when it ends.
    if (searching)
      node->disclosure().expanded = true;
    if (redraw)
      redraw();
  };
  for (std::unique_ptr<ui::Node>& child : content)
    group->add(std::move(child));
  section->add(std::move(group));
  return section;
}

std::unique_ptr<ui::Node> RecommendationSection::body(ViewContext& context) const {
  auto section = ui::section("권장 설정");
  // Asked again at each drawing, so a recommendation that has been applied drops out with the next
  // one.
  std::vector<Recommendation> pending = Recommendation::pending();
  if (pending.empty()) {
    auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::leading);
    row->add(coloured(ui::symbolImage("checkmark.circle.fill", ui::Size{16, 16}), ui::Colour::green));
    row->add(Name{"입력 설정이 모두 권장값입니다",
                  "선택한 입력 방식에 맞춰 입력 소스 잠금·Esc·학습 등을 확인합니다.", std::nullopt}
                 .body(context));
    section->add(std::move(row));
    return section;
  }
  // The handlers capture the model itself through this reference; capturing this would tie them to
  // a section description that may be gone when the button is pressed.
  SettingsModel& settings = model;
  for (Recommendation recommendation : pending) {
    auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::leading);
    row->identifier = "recommendation-" + std::string(recommendation.rawValue());
    row->add(coloured(ui::symbolImage("exclamationmark.circle.fill", ui::Size{16, 16}), ui::Colour::orange));
    auto name =
        Name{std::string(recommendation.title()), std::string(recommendation.problem()), std::nullopt}.body(
            context);
    name->grows = true;
    row->add(std::move(name));
    row->add(ui::button("권장값(" + std::string(recommendation.fix()) + ")으로",
                        [&settings, recommendation] { settings.applyRecommendation(recommendation); }));
    section->add(std::move(row));
  }
  // With a single recommendation its own button does the same, so the joint one appears from two
  // on. It holds a copy of the list as drawn, because the local vector ends with this call.
  if (pending.size() >= 2)
    section->add(ui::button("모두 권장값으로", [&settings, pending] {
      for (Recommendation recommendation : pending)
        settings.applyRecommendation(recommendation);
    }));
  return section;
}

// Reads the binding once, when the row is built; later changes from elsewhere show only after a
// redraw. A user's change goes the other way, through the copied setter.
std::unique_ptr<ui::Node> toggleRow(std::unique_ptr<ui::Node> label,
                                    std::string identifier,
                                    Binding<bool> binding) {
  auto control = ui::checkBox("", binding.get());
  control->check().switchStyle = true;
  control->identifier = std::move(identifier);
  // Taken before the control is moved into the row; the node keeps its address, and the handler
  // reads the new value from it.
  ui::Node* node = control.get();
  control->action = [node, set = binding.set] { set(node->check().on); };
  auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  // The label takes the spare width, which pushes the switch to the far end of the row.
  label->grows = true;
  row->add(std::move(label));
  row->add(std::move(control));
  return row;
}

std::unique_ptr<ui::Node> textInput(std::string placeholder,
                                    std::string identifier,
                                    Binding<std::string> binding) {
  auto field = ui::textField(binding.get(), std::move(placeholder));
  field->identifier = std::move(identifier);
  field->fill = true;
  ui::Node* node = field.get();
  // Each change is passed on as it happens, with the field's whole text, so the setter also sees
  // half-typed values.
  field->field().changed = [node, set = binding.set] { set(node->text); };
  return field;
}

std::unique_ptr<ui::Node> plainToggle(std::string title, std::string identifier, Binding<bool> binding) {
  return toggleRow(ui::label(std::move(title)), std::move(identifier), std::move(binding));
}

std::unique_ptr<ui::Node> secondaryLabel(std::string text, ui::TextStyle style) {
  return ui::wrappingLabel(std::move(text), ui::styleFont(style), ui::Colour::secondary);
}

SectionHost::SectionHost(SettingsModel& model, std::unique_ptr<SettingsSection> section, double windowWidth)
    : section_(std::move(section)),
      // A row of a grouped form: inside the form's margins and the section box's own.
      width_(windowWidth - 2 * ui::metrics::kFormInset - ui::metrics::kSectionRowInsets.left -
             ui::metrics::kSectionRowInsets.right),
      owned_(ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill)),
      holder_(owned_.get()),
      self_(std::make_shared<SectionHost*>(this)) {
  // The signal comes before the change: the drawing waits for the next turn of the main queue.
  token_ = model.objectWillChange.subscribe([this] { scheduleRedraw(); });
  // Draws at once rather than through the queue, so the content is already filled when
  // takeContent() hands it over.
  redraw();
}

SectionHost::~SectionHost() = default;

std::unique_ptr<ui::Node> SectionHost::takeContent() {
  // Only ownership leaves: holder_ still points at the node, and redraw() writes into it. The new
  // owner must keep it alive as long as this host may draw, and a second call returns null.
  return std::move(owned_);
}

void SectionHost::setSearching(bool searching) {
  searching_ = searching;
  redraw();
}

void SectionHost::redraw() {
  // Cleared before the section is built, so a change signalled during the drawing can queue
  // another one instead of being lost.
  scheduled_ = false;
  // Sections get the delayed redraw, not this method. A direct call from a button's action would
  // clear the holder and destroy that button while its action still runs.
  ViewContext context{state_, searching_, width_, [this] { scheduleRedraw(); }};
  // The new nodes are complete before the old ones are cleared, so an exception while building
  // leaves the previous drawing in place.
  std::unique_ptr<ui::Node> drawing = section_->body(context);
  holder_->clear();
  holder_->add(std::move(drawing));
  // Called once the new nodes hang in the holder, so that the section can search the finished
  // tree.
  section_->drawn(*holder_);
}

// Several requests in one turn lead to one drawing: the first sets the flag and the rest return
// until redraw() clears it.
void SectionHost::scheduleRedraw() {
  if (scheduled_)
    return;
  scheduled_ = true;
  // The queued work may run after the host is gone. It holds only a weak pointer to self_, which
  // dies with the host, so lock() then gives null and the drawing is dropped.
  platform::mainQueue().async([weak = std::weak_ptr<SectionHost*>(self_)] {
    if (std::shared_ptr<SectionHost*> self = weak.lock())
      (*self)->redraw();
  });
}

}  // namespace gareum::app
