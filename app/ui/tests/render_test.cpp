// Tests of the renderer: picture sizes, every Hangul glyph drawn, the backslash, secure fields, rows
// asked, themes.
#include "ui/render.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/layout.h"
#include "ui/tests/picture.h"
#include "ui/text.h"

namespace gareum::ui {
namespace {

std::unique_ptr<Node> hangulWindow() {
  auto root = window("가름 설정", {480, 300});
  Node* column = root->add(stack(Axis::vertical, 8, Alignment::leading, uniform(20)));
  column->add(label("고른 문서에서 자주 쓰는 단어를 찾아 드립니다", {20, Weight::semibold}));
  column
      ->add(wrappingLabel("누른 키와 바로 앞의 짧은 문맥만 보여 드립니다. ‘그대로’·“모름” → 선택", {},
                          Colour::secondary))
      ->fill = true;
  Node* row = column->add(stack(Axis::horizontal, 8));
  row->add(button("지금 학습"))->button().keyEquivalent = Key::return_;
  row->add(checkBox("학습 일시 중지", true));
  row->add(popUp({"자동 — 동의한 제공자 안에서만"}, 0));
  column->add(segmented("후보창 모양", {"시스템", "밝게", "어둡게"}, 2));
  column->add(textField("", "새 표현 · 한 줄 2~256자, 최대 512개"))->width = 300;
  column->add(symbolImage("app", Size{40, 40}));
  return root;
}

TEST(Render, DrawsHangulAtTheStatedSizeWithEveryGlyphKnown) {
  test::TempFolder folder("gareum-ui-render");
  auto root = hangulWindow();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    std::string path = (folder / ("window@" + std::to_string(static_cast<int>(scale)) + "x.png")).string();
    RenderOptions options;
    options.scale = scale;
    Rendering drawn = renderToFile(*root, path, options);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawn.unknownGlyphs, 0);
    EXPECT_EQ(drawn.width, 480 * scale);
    EXPECT_EQ(drawn.height, 300 * scale);
    Picture picture(test::read_file(path));
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width(), 480 * scale);
    EXPECT_EQ(picture.height(), 300 * scale);
    // The title's ink: dark pixels in the title line, none in the empty bottom right corner.
    int dark = 0;
    for (int x = 20 * scale; x < 300 * scale; ++x)
      dark += picture.brightness(x, static_cast<int>(32 * scale)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
    EXPECT_GT(picture.brightness(picture.width() - 2, picture.height() - 2), 200);
  }

  RenderOptions sized;
  sized.size = Size{880, 560};
  Rendering cut = render(*root, sized);
  EXPECT_EQ(cut.width, 880);
  EXPECT_EQ(cut.height, 560);
}

TEST(Render, CountsGlyphsThatNoFontHas) {
  auto root = window("?", {200, 40});
  root->add(label("가\u0378"));  // an unassigned code point
  Rendering drawn = render(*root);
  ASSERT_TRUE(drawn.ok);
  EXPECT_GE(drawn.unknownGlyphs, 1);
}

TEST(Render, ASecureFieldDrawsBulletsWhateverItsValue) {
  auto draw = [](Kind kind, const std::string& value) {
    auto root = window("AI", {300, 40});
    Node* field = root->add(kind == Kind::secureField ? secureField() : textField());
    field->text = value;
    return render(*root).png;
  };
  std::string first = draw(Kind::secureField, "sk-ant-abc");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, draw(Kind::secureField, "XYZ-9876-q"));  // same length, other value: same picture
  EXPECT_NE(first, draw(Kind::secureField, "sk-ant-abcd"));
  EXPECT_NE(first, draw(Kind::textField, "sk-ant-abc"));
}

// One character at 40 points, drawn black on white by pango in the family named, its top left at
// (10, 10) of a 60-point square.
std::string drawnInFamily(const char* family, std::string_view character) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
  cairo_t* cairo = cairo_create(surface);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  PangoContext* context = pango_cairo_create_context(cairo);
  text::configure(context);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, character.data(), static_cast<int>(character.size()));
  PangoFontDescription* font = pango_font_description_from_string(family);
  pango_font_description_set_absolute_size(font, 40 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_move_to(cairo, 10, 10);
  pango_cairo_show_layout(cairo, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  cairo_destroy(cairo);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

int inkCount(const Picture& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      count += picture.brightness(x, y) < 128 ? 1 : 0;
  return count;
}

TEST(Render, ABackslashIsDrawnAsTheBackslashOfAFontThatKeepsItNotAsAWonSign) {
  const std::vector<Span> spanned = {{0, 1, std::nullopt, std::nullopt, Font{40}, false}};
  struct Case {
    std::string what;
    Design design;
    const std::vector<Span>* spans;
    const char* keeping;  // a family whose U+005C is a backslash
  };
  const std::vector<Case> cases = {
      {"system", Design::system, nullptr, "DejaVu Sans"},
      {"digits", Design::monospacedDigits, nullptr, "DejaVu Sans"},
      {"monospaced", Design::monospaced, nullptr, "DejaVu Sans Mono"},
      {"under a span's font", Design::system, &spanned, "DejaVu Sans"},
  };
  // The first font of the list draws U+005C as its won sign: what the picture must not show.
  Picture won(drawnInFamily("NanumBarunGothic", "\\"));
  const Rect wonInk = ink(won, {0, 0, 60, 60});
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    auto root = window("", {60, 60});
    Node* shown = root->add(stack(Axis::vertical, 0, Alignment::leading, uniform(10)))
                      ->add(label("\\", {40, Weight::regular, each.design}));
    if (each.spans)
      shown->labelStyle().spans = *each.spans;
    Rendering drawn = render(*root);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    Picture picture(drawn.png);
    Picture keeping(drawnInFamily(each.keeping, "\\"));
    const Rect got = ink(picture, {0, 0, 60, 60}), wanted = ink(keeping, {0, 0, 60, 60});
    ASSERT_GT(wanted.width, 0);
    EXPECT_NEAR(got.x, wanted.x, 1);
    EXPECT_NEAR(got.y, wanted.y, 1);
    EXPECT_NEAR(got.width, wanted.width, 1);
    EXPECT_NEAR(got.height, wanted.height, 1);
    EXPECT_NEAR(inkCount(picture), inkCount(keeping), inkCount(keeping) / 5);
    // The won sign, with its bars, is far wider than the backslash: the comparison tells them apart.
    EXPECT_GT(wonInk.width, wanted.width + 10);
  }
}

TEST(Render, AsksTheDataSourceOnlyForRowsInView) {
  auto root = window("내 표현", {400, 200});
  auto list = table({{"expression", "내 표현", 380}});
  list->table().headerVisible = false;
  list->table().rowHeight = 30;
  list->table().rowCount = [] { return 1000; };
  std::vector<int> asked;
  list->table().cell = [&asked](const std::string&, int row) {
    asked.push_back(row);
    return Cell{"감사합니다 " + std::to_string(row), "", Truncation::tail, ""};
  };
  Node* column = root->add(stack(Axis::vertical, 0, Alignment::fill));
  Node* scroll = column->add(scrollView(std::move(list), true));
  scroll->height = 150;  // 148 points inside the border: rows 0 to 4
  Rendering drawn = render(*root);
  ASSERT_TRUE(drawn.ok);
  EXPECT_EQ(drawn.unknownGlyphs, 0);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), 0);
  EXPECT_EQ(asked.back(), 4);
  EXPECT_EQ(asked.size(), 5u);
}

TEST(Render, ThemesAndTransparentPanels) {
  auto candidate = panel({0, 0});
  candidate->window().opaque = false;
  Node* content = candidate->add(stack(Axis::vertical, 1, Alignment::leading, {4, 8, 5, 8}));
  content->background = Colour::popover;
  content->cornerRadius = 6;
  content->add(label("가름", {15, Weight::medium}));
  content->add(label("영문 키 rkfma", {11}, Colour::secondary));
  sizeToFit(*candidate);
  ASSERT_GT(candidate->window().contentSize.width, 16);

  Rendering light = render(*candidate);
  ASSERT_TRUE(light.ok);
  EXPECT_EQ(light.unknownGlyphs, 0);
  Picture lightPicture(light.png);
  EXPECT_EQ(lightPicture.alpha(0, 0), 0);  // outside the rounded corner
  int middleY = lightPicture.height() / 2;
  EXPECT_GT(lightPicture.alpha(2, middleY), 240);  // the material, nearly opaque
  EXPECT_GT(lightPicture.brightness(2, middleY), 200);

  candidate->window().appearance = Appearance::dark;  // the panel's own theme wins
  Picture dark(render(*candidate).png);
  EXPECT_LT(dark.brightness(2, middleY), 80);
  RenderOptions system;
  system.appearance = Appearance::dark;
  candidate->window().appearance = Appearance::light;
  EXPECT_EQ(render(*candidate, system).png, light.png);
}

TEST(Render, DrawsPNGImagesFromBytesOrFilesAtTheirSizeOrScaled) {
  test::TempFolder folder("gareum-ui-render");
  auto swatch = panel({20, 10});
  swatch->add(stack(Axis::vertical))->background = Colour::red;
  std::string png = render(*swatch).png;
  ASSERT_FALSE(png.empty());
  std::string path = (folder / "swatch.png").string();
  test::write_file(path, png);

  auto root = window("그림", {100, 50});
  Node* row = root->add(stack(Axis::horizontal, 10, Alignment::leading));
  Image bytes;
  bytes.png = png;
  Node* own = row->add(image(bytes));
  Image file;
  file.file = path;
  Node* scaled = row->add(image(file, Size{40, 20}));
  Image broken;
  broken.png = "not a png";
  row->add(image(broken, Size{10, 10}));
  Rendering drawn = render(*root);
  ASSERT_TRUE(drawn.ok);
  EXPECT_EQ(own->frame.width, 20);  // the picture's own size
  EXPECT_EQ(own->frame.height, 10);
  Picture picture(drawn.png);
  EXPECT_GT(picture.red(5, 5), 200);
  EXPECT_LT(picture.blue(5, 5), 100);
  EXPECT_GT(picture.red(static_cast<int>(scaled->frame.x) + 35, 15), 200);  // stretched to 40 × 20
  // The broken one draws nothing: the window's grey shows there.
  int brokenX = static_cast<int>(scaled->frame.maxX()) + 15;
  EXPECT_EQ(picture.red(brokenX, 5), picture.blue(brokenX, 5));
}

TEST(Render, RefusesWhatCannotBeDrawnOrWritten) {
  test::TempFolder folder("gareum-ui-render");
  auto root = window("빈 창", {0, 0});
  EXPECT_FALSE(render(*root).ok);
  root->window().contentSize = {100, 50};
  RenderOptions odd;
  odd.scale = 0;
  EXPECT_FALSE(render(*root, odd).ok);
  Rendering written = renderToFile(*root, (folder / "missing" / "window.png").string());
  EXPECT_FALSE(written.ok);
  EXPECT_FALSE(written.error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  auto notWindow = label("글");
  EXPECT_FALSE(render(*notWindow).ok);
}

}  // namespace
}  // namespace gareum::ui
