// The keyboard diagram as drawn: every key's text in the middle of its key, and every key inside the
// container at its own width and at a narrower one.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "settings_window/keyboard_diagram.h"
#include "ui/layout.h"
#include "ui/render.h"
#include "ui/tests/picture.h"
#include "ui/window.h"

namespace gareum::app::test {
namespace {

TEST(KeyboardDiagramPicture, EveryKeyShowsItsTextInItsMiddleAndFitsItsContainer) {
  for (double room : {597.0, 520.0}) {
    SCOPED_TRACE(room);
    auto window = ui::window("자판", {room + 20, 200});
    ui::Node* column = window->add(ui::stack(ui::Axis::vertical, 0, ui::Alignment::leading, ui::uniform(10)));
    column->add(KeyboardDiagramView{KeyboardKind::dubeolsik, false, false, false, 597}.body());
    ui::Rendering drawn = ui::render(*window);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawn.cutLabels, std::vector<std::string>{});
    ui::Picture picture(drawn.png);
    int keys = 0;
    ui::forEach(*window, [&](const ui::Node& key) {
      if (key.kind != ui::Kind::label)
        return;
      ++keys;
      EXPECT_LE(key.frame.maxX(), room + 10 + 0.5) << key.identifier;
      ui::Rect text = ui::ink(picture, key.frame);
      ASSERT_GT(text.height, 0) << key.identifier;
      // A mark such as "." or "`" sits where the line puts it, not in the middle of its own ink.
      const bool mark = key.text.size() == 1 && std::ispunct(static_cast<unsigned char>(key.text[0]));
      const double middle = key.frame.y + key.frame.height / 2;
      if (!mark)
        EXPECT_LT(std::abs(text.y + text.height / 2 - middle), 3.5) << key.identifier << " " << key.text;
      EXPECT_LT(std::abs(text.x + text.width / 2 - (key.frame.x + key.frame.width / 2)), 3.5)
          << key.identifier << " " << key.text;
    });
    EXPECT_EQ(keys, 47 + 13);
  }
}

}  // namespace
}  // namespace gareum::app::test
