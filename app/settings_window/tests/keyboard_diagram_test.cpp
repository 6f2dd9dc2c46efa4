// The keyboard diagram: rows, labels on each layout and in English, won sign, key widths, highlights.
#include "settings_window/keyboard_diagram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace gareum::app::test {
namespace {

// Checks the diagram's static data first and then the nodes drawn from it. Key codes tie the parts
// together: the rows place them, and the label map gives each of the 47 a text for the layout,
// language and shift state. Every row adds up to 15 units, which is what lets the width test
// expect rows that fill the available width exactly.
TEST(KeyboardDiagram, RowsHoldThePrintableKeysOnceAndFillFifteenUnits) {
  std::set<std::uint16_t> codes;
  for (const auto& row : KeyboardDiagram::rows()) {
    double units = 0;
    for (const KeyboardDiagram::Key& key : row) {
      units += key.units;
      if (key.code) {
        EXPECT_TRUE(codes.insert(*key.code).second) << key.id;
      }
    }
    EXPECT_DOUBLE_EQ(units, 15);
  }
  EXPECT_EQ(codes.size(), 47u);
  for (const auto& [code, characters] : KeyboardDiagram::printable())
    EXPECT_TRUE(codes.contains(code)) << code;
  EXPECT_EQ(KeyboardDiagram::rows()[1].back().id, "key-42");
  EXPECT_EQ(KeyboardDiagram::rows()[1].back().units, 1.5);
}

TEST(KeyboardDiagram, LabelsFollowTheLayoutShiftAndWonSign) {
  struct Case {
    KeyboardKind keyboard;
    bool english, shifted, wonSign;
    std::uint16_t code;
    std::string expected;
  };
  // The table starts at the space character, code 32, so 'q' (113) is entry 81 and '~' (126) is
  // entry 94. A character below 32 would index before its start.
  const auto labels = [](KeyboardKind keyboard, char c) { return keyboardPreviewLabels(keyboard)[c - 32]; };
  // Key 50 shows the limits of the won sign: it appears on the unshifted Korean key, while English
  // keeps "`" and shift keeps the layout's own '~' label.
  const std::vector<Case> cases = {
      {KeyboardKind::dubeolsik, true, false, true, 12, "q"},
      {KeyboardKind::dubeolsik, true, true, false, 12, "Q"},
      {KeyboardKind::dubeolsik, true, true, false, 18, "!"},
      {KeyboardKind::dubeolsik, true, false, true, 50, "`"},
      {KeyboardKind::dubeolsik, false, false, false, 12, "ㅂ"},
      {KeyboardKind::dubeolsik, false, true, false, 12, "ㅃ"},
      {KeyboardKind::dubeolsik, false, false, true, 50, "₩"},
      {KeyboardKind::dubeolsik, false, true, true, 50, labels(KeyboardKind::dubeolsik, '~')},
      {KeyboardKind::dubeolsik, false, false, false, 50, labels(KeyboardKind::dubeolsik, '`')},
      {KeyboardKind::sebeolsik390, false, false, false, 12, labels(KeyboardKind::sebeolsik390, 'q')},
      {KeyboardKind::sebeolsikFinal, false, true, false, 12, labels(KeyboardKind::sebeolsikFinal, 'Q')},
      {KeyboardKind::sebeolsikFinal, false, false, false, 42, labels(KeyboardKind::sebeolsikFinal, '\\')},
  };
  for (const Case& c : cases) {
    auto shown = KeyboardDiagram::labels(c.keyboard, c.english, c.shifted, c.wonSign);
    EXPECT_EQ(shown.size(), 47u);
    EXPECT_EQ(shown.at(c.code), c.expected)
        << static_cast<int>(c.keyboard) << c.english << c.shifted << c.code;
  }
  // If both layouts had the same label for q, the case above could pass with the wrong layout's
  // table.
  EXPECT_NE(labels(KeyboardKind::sebeolsik390, 'q'), labels(KeyboardKind::dubeolsik, 'q'));
}

TEST(KeyboardDiagram, KeyWidthsFillEveryRowOfTheAvailableWidth) {
  // The numbers fit a unit that includes the 3-point gap: (597 + 3) / 15 = 40, so one unit gives
  // 40 - 3 = 37 and seven give 280 - 3 = 277.
  EXPECT_DOUBLE_EQ(KeyboardDiagram::keyWidth(KeyboardDiagram::Key::character(0), 597), 37);
  EXPECT_DOUBLE_EQ(KeyboardDiagram::keyWidth(KeyboardDiagram::Key::control("space", 7), 597), 277);
  for (double available : {597.0, 420.0})
    for (const auto& row : KeyboardDiagram::rows()) {
      // Starts with the gaps, one fewer than the keys, and then adds the keys. At 420 a unit is
      // 423 / 15 = 28.2, so the sum is compared with a tolerance.
      double width = 3.0 * static_cast<double>(row.size() - 1);
      for (const KeyboardDiagram::Key& key : row)
        width += KeyboardDiagram::keyWidth(key, available);
      EXPECT_NEAR(width, available, 1e-9);
    }
}

TEST(KeyboardDiagram, TheViewShowsTitlesOnControlKeysAndHighlightsBothShiftsWhenShifted) {
  for (bool shifted : {false, true}) {
    KeyboardDiagramView view{KeyboardKind::dubeolsik, false, shifted, false, 597};
    auto diagram = view.body();
    EXPECT_EQ(diagram->label, "한글 자판 배열");
    int highlighted = 0;
    // Counting every accented label, not just looking up the shift keys, also catches a highlight
    // on a wrong key.
    ui::forEach(*diagram, [&](const ui::Node& node) {
      if (node.kind == ui::Kind::label && node.colour == ui::Colour::accent)
        ++highlighted;
    });
    EXPECT_EQ(highlighted, shifted ? 2 : 0);
    EXPECT_EQ(ui::find(*diagram, "left-shift")->text, "shift");
    EXPECT_EQ(ui::find(*diagram, "caps lock")->text, "caps lock");
    EXPECT_EQ(ui::find(*diagram, "space")->width, 277);
    // The spoken label names the key by its unshifted English character, so "q" stays lower case
    // while the Korean letter changes with shift.
    EXPECT_EQ(ui::find(*diagram, "key-12")->label, std::string("q 키: ") + (shifted ? "ㅃ" : "ㅂ"));
  }
  KeyboardDiagramView english{KeyboardKind::dubeolsik, true, false, false, 597};
  EXPECT_EQ(english.body()->label, "영문 자판 배열");
}

}  // namespace
}  // namespace gareum::app::test
