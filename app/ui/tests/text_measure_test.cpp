// Text measured again: a text measured before in one setting gives, in any other setting, the size
// that setting gives when measured first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/text.h"

namespace gareum::ui {
namespace {

// The size of `spec` as a thread that measured `before` first sees it (each thread measures afresh).
Size measuredAfter(const std::vector<text::Spec>& before, const text::Spec& spec) {
  Size size;
  std::thread([&] {
    for (const text::Spec& earlier : before)
      text::measure(earlier);
    size = text::measure(spec);
  }).join();
  return size;
}

TEST(TextMeasure, EveryPartOfASpecThatSetsTheSizeIsHeldApart) {
  const std::string text = "가름 WWWWMMMM input method for Hangul and English typing";
  const std::vector<Span> larger = {{0, 6, std::nullopt, std::nullopt, Font{26}, false}};
  const std::vector<Span> coloured = {{0, 6, Colour::accent, Colour::orange, std::nullopt, false}};
  text::Spec plain;
  plain.text = text;
  struct Row {
    const char* what;
    std::function<void(text::Spec&)> change;
  };
  const std::vector<Row> rows = {
      {"a larger font", [](text::Spec& spec) { spec.font.size = 26; }},
      {"another design", [](text::Spec& spec) { spec.font.design = Design::monospaced; }},
      {"another text", [](text::Spec& spec) { spec.text = "가름"; }},
      {"wrapped at a width",
       [](text::Spec& spec) {
         spec.wraps = true;
         spec.width = 60;
       }},
      {"wrapped at another width",
       [](text::Spec& spec) {
         spec.wraps = true;
         spec.width = 90;
       }},
      {"wrapped in at most two lines",
       [](text::Spec& spec) {
         spec.wraps = true;
         spec.width = 40;
         spec.maxLines = 2;
       }},
      {"truncated at a width",
       [](text::Spec& spec) {
         spec.truncation = Truncation::middle;
         spec.width = 50;
       }},
      {"a larger span", [&](text::Spec& spec) { spec.spans = &larger; }},
  };
  // Each setting measured after the plain text and every setting before it.
  std::vector<text::Spec> earlier = {plain};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    text::Spec changed = plain;
    row.change(changed);
    const Size first = measuredAfter({}, changed);
    ASSERT_FALSE(first.width == measuredAfter({}, plain).width &&
                 first.height == measuredAfter({}, plain).height)
        << "the change sets the size";
    Size again = measuredAfter(earlier, changed);
    earlier.push_back(changed);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    again = measuredAfter({changed}, plain);
    EXPECT_EQ(again.width, measuredAfter({}, plain).width);
    EXPECT_EQ(again.height, measuredAfter({}, plain).height);
  }
  // Colours set no size: a coloured span measures as the plain text does.
  text::Spec painted = plain;
  painted.spans = &coloured;
  const Size colouredSize = measuredAfter({plain}, painted);
  EXPECT_EQ(colouredSize.width, measuredAfter({}, plain).width);
}

}  // namespace
}  // namespace gareum::ui
