// The keyboard diagram's rows and labels, and its drawing.
#include "settings_window/keyboard_diagram.h"

#include "engine/engine.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"

namespace gareum::app {

namespace {

using Key = KeyboardDiagram::Key;

// Draws a US keyboard whose caps show either English characters or the engine's labels for a
// Korean layout. The fixed rows give each key an id, a width in units and, for character keys, a
// key code; labels() maps those codes to text, and the view joins the two while drawing.
// KeyboardPreview keeps its language and Shift choices in the view state under the two preview
// keys, so they survive the rebuilding of the nodes. Its controls write there and ask for a
// redraw, which passes the new values down to the diagram.
constexpr double kKeyHeight = 34;
// Used both as the stack's spacing and in keyWidth(); the rows fill the width exactly only while
// the two agree.
constexpr double kGap = 3;
constexpr std::string_view kEnglish = "preview:english";
constexpr std::string_view kShifted = "preview:shifted";

std::vector<Key> characters(std::initializer_list<std::uint16_t> codes) {
  std::vector<Key> keys;
  for (std::uint16_t code : codes)
    keys.push_back(Key::character(code));
  return keys;
}

// Each row must add up to 15 units, the divisor in keyWidth(). The first has 13 keys of 1 and one
// of 2; the third has 1.75 + 11 + 2.25; the last has four of 1.25, two of 1.5 and a space of 7. A
// change to one key needs an opposite change in the same row.
std::vector<std::vector<Key>> makeRows() {
  std::vector<Key> first = characters({50, 18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 27, 24});
  first.push_back(Key::control("delete", 2, "delete"));

  std::vector<Key> second = {Key::control("tab", 1.5, "tab")};
  for (const Key& key : characters({12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30}))
    second.push_back(key);
  second.push_back(Key::character(42, 1.5));

  std::vector<Key> third = {Key::control("caps lock", 1.75, "caps lock")};
  for (const Key& key : characters({0, 1, 2, 3, 5, 4, 38, 40, 37, 41, 39}))
    third.push_back(key);
  third.push_back(Key::control("return", 2.25, "return"));

  // Both keys are titled "shift", so they need ids of their own; the view uses the shared title to
  // highlight the two together.
  std::vector<Key> fourth = {Key::control("shift", 2.25, "left-shift")};
  for (const Key& key : characters({6, 7, 8, 9, 11, 45, 46, 43, 47, 44}))
    fourth.push_back(key);
  fourth.push_back(Key::control("shift", 2.75, "right-shift"));

  std::vector<Key> fifth = {
      Key::control("control", 1.25, "left-control"),  Key::control("option", 1.25, "left-option"),
      Key::control("⌘", 1.5, "left-command"),         Key::control("space", 7, "space"),
      Key::control("⌘", 1.5, "right-command"),        Key::control("option", 1.25, "right-option"),
      Key::control("control", 1.25, "right-control"),
  };
  return {first, second, third, fourth, fifth};
}

}  // namespace

Key Key::character(std::uint16_t code, double units) {
  return {"key-" + std::to_string(code), code, "", units};
}

Key Key::control(std::string title, double units, std::string id) {
  // The id is settled first because the title is moved away in the next statement.
  std::string identity = id.empty() ? title : std::move(id);
  return {std::move(identity), std::nullopt, std::move(title), units};
}

const std::vector<std::vector<Key>>& KeyboardDiagram::rows() {
  // Built at the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::vector<Key>> rows = makeRows();
  return rows;
}

const std::map<std::uint16_t, std::pair<char, char>>& KeyboardDiagram::printable() {
  return KeyMap::printable();
}

std::map<std::uint16_t, std::string> KeyboardDiagram::labels(KeyboardKind keyboard,
                                                             bool english,
                                                             bool shifted,
                                                             bool wonSign) {
  // One engine call per diagram.
  std::vector<std::string> preview = keyboardPreviewLabels(keyboard);
  std::map<std::uint16_t, std::string> labels;
  // The character on the US key chooses the label. The preview list starts at the space, code 32,
  // so a plain 'a' (97) reads entry 65 and its shifted 'A' (65) reads entry 33.
  for (const auto& [code, characters] : printable()) {
    char c = shifted ? characters.second : characters.first;
    if (english)
      labels[code] = std::string(1, c);
    else if (wonSign && !shifted && c == '`')
      labels[code] = "₩";
    else if (c >= 32 && c <= 126 && static_cast<std::size_t>(c - 32) < preview.size())
      labels[code] = preview[c - 32];
    else
      labels[code] = std::string(1, c);
  }
  return labels;
}

double KeyboardDiagram::keyWidth(const Key& key, double available) {
  // A unit includes the gap after it, so one gap is added to the whole and taken off each key. At
  // 597 a unit is 600 / 15 = 40, so a 1-unit key is 37 wide and a 2-unit key 77. The first row is
  // then 13 × 37 + 77 + 13 gaps of 3 = 597.
  return (available + kGap) / 15 * key.units - kGap;
}

std::unique_ptr<ui::Node> KeyboardDiagramView::body() const {
  std::map<std::uint16_t, std::string> labels = KeyboardDiagram::labels(keyboard, english, shifted, wonSign);
  auto diagram = ui::stack(ui::Axis::vertical, kGap, ui::Alignment::center);
  diagram->identifier = "keyboard-diagram";
  diagram->label = english ? "영문 자판 배열" : "한글 자판 배열";
  for (const std::vector<Key>& keys : KeyboardDiagram::rows()) {
    // `width` wide; a narrower container gives each key its share of what it has.
    auto row = ui::stack(ui::Axis::horizontal, kGap, ui::Alignment::center);
    row->stack().distribution = ui::Distribution::fillProportionally;
    for (const Key& key : keys) {
      // Control keys have no code, and a code may lack a label; both end at labels.end() and show
      // the key's title, which is empty for a character key.
      auto found = key.code ? labels.find(*key.code) : labels.end();
      const bool character = key.code.has_value();
      std::string shown = found != labels.end() ? found->second : key.title;
      const bool highlighted = shifted && key.title == "shift";
      auto cap =
          ui::label(shown, character ? ui::Font{17, ui::Weight::medium} : ui::Font{10, ui::Weight::regular},
                    highlighted ? ui::Colour::accent : ui::Colour::label);
      cap->identifier = key.id;
      cap->labelStyle().alignment = ui::TextAlign::center;
      cap->labelStyle().centredVertically = true;
      cap->width = KeyboardDiagram::keyWidth(key, width);
      cap->height = kKeyHeight;
      cap->background = highlighted ? ui::Colour::selection : ui::Colour::control;
      cap->cornerRadius = 5;
      // The accessible label names the key by its plain US character, whatever the cap shows, so a
      // key can be told apart in either language. Control keys are not in the map and use their
      // shown text.
      auto plain =
          key.code ? KeyboardDiagram::printable().find(*key.code) : KeyboardDiagram::printable().end();
      cap->label = plain != KeyboardDiagram::printable().end()
                       ? std::string(1, plain->second.first) + " 키: " + shown
                       : shown;
      row->add(std::move(cap));
    }
    diagram->add(std::move(row));
  }
  return diagram;
}

std::unique_ptr<ui::Node> KeyboardPreview::body(ViewContext& context) const {
  ViewState& state = context.state;
  const bool english = state.flag(kEnglish), shifted = state.flag(kShifted);
  auto preview = ui::stack(ui::Axis::vertical, 12, ui::Alignment::leading, ui::Insets{6, 0, 6, 0});

  auto controls = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  controls->fill = true;
  auto language = ui::segmented("미리보기 언어", {"한글", "영문"}, english ? 1 : 0);
  language->identifier = "preview-language";
  language->width = 150;
  ui::Node* languageNode = language.get();
  // Runs after this call has returned, so it holds the node, the state and a copy of redraw rather
  // than the context. The state must outlive the nodes, and redraw is called unchecked, so the
  // context has to supply one.
  language->action = [languageNode, &state, redraw = context.redraw] {
    state.set(kEnglish, languageNode->choice().selected == 1);
    redraw();
  };
  controls->add(std::move(language));
  controls->add(ui::spacer());
  auto shift = ui::checkBox("Shift", shifted);
  shift->identifier = "preview-shift";
  ui::Node* shiftNode = shift.get();
  shift->action = [shiftNode, &state, redraw = context.redraw] {
    state.set(kShifted, shiftNode->check().on);
    redraw();
  };
  controls->add(std::move(shift));
  preview->add(std::move(controls));

  // The flags were read at the top of this call, so a changed control shows in the diagram only
  // after the next drawing.
  preview->add(KeyboardDiagramView{keyboard, english, shifted, wonSign, context.width}.body());
  preview->add(Caption{"한글·영문과 Shift 선택은 미리보기에만 적용됩니다."}.body());
  return preview;
}

}  // namespace gareum::app
