// Tests of the text dump: a whole window as text, styles and frames on request, secure fields.
#include "ui/dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/layout.h"

namespace gareum::ui {
namespace {

std::unique_ptr<Node> learningWindow() {
  auto root = window("개인 학습 · 이 기기에서 처리", {880, 680});
  root->window().resizable = true;
  root->window().minSize = {780, 600};
  Node* tabs = root->add(tabView());
  auto review = stack(Axis::vertical, 10, Alignment::leading, {12, 12, 12, 12});
  Node* column = review.get();
  tabs->add(tab("review", "학습 후보 검토", std::move(review)));
  tabs->add(tab("adaptive", "학습 통계", stack(Axis::vertical)));
  Node* status = column->add(wrappingLabel("불러오는 중…"));
  status->identifier = "learning-status";
  status->label = "학습 상태";
  Node* row = column->add(stack(Axis::horizontal, 10));
  row->add(button("지금 학습"))->label = "지금 학습";
  Node* pause = row->add(checkBox("학습 일시 중지"));
  pause->identifier = "learning-pause";
  row->add(button("이전 판 복원…"))->enabled = false;
  auto candidates = table({{"word", "단어", 160}, {"kind", "처리", 100}});
  candidates->identifier = "learning-candidates";
  candidates->table().rowCount = [] { return 2; };
  candidates->table().cell = [](const std::string& column, int row) -> std::optional<Cell> {
    static const std::vector<std::string> words = {"가름", "meeting"};
    if (column == "word")
      return Cell{words[row], words[row], Truncation::middle, ""};
    return Cell{row == 0 ? "항상 한글" : "영문 그대로", "", Truncation::middle, ""};
  };
  candidates->table().selected = {1};
  Node* scroll = column->add(scrollView(std::move(candidates), true));
  scroll->minHeight = 170;
  scroll->fill = true;
  Node* key = column->add(secureField("API 키"));
  key->text = "sk-ant-비밀";
  Node* provider = column->add(popUp({"Claude Code", "Codex"}, 1));
  provider->label = "AI 실험 제공자";
  provider->choice().items[0].enabled = false;
  present(*root,
          alert("학습 자료를 삭제할까요?", "선택한 자료에서 나온 후보도 지웁니다.", {"삭제", "취소"}, {}));
  return root;
}

TEST(Dump, AWindowReadsAsOneIndentedText) {
  auto root = learningWindow();
  EXPECT_EQ(
      dump(*root),
      "window \"개인 학습 · 이 기기에서 처리\" content=880x680 min=780x600 style=titled,closable,resizable\n"
      "  tabView selected=review\n"
      "    tab #review \"학습 후보 검토\"\n"
      "      stack vertical spacing=10 align=leading insets=12,12,12,12\n"
      "        label #learning-status \"불러오는 중…\" label=\"학습 상태\"\n"
      "        stack horizontal spacing=10 align=center\n"
      "          button \"지금 학습\" label=\"지금 학습\"\n"
      "          checkBox #learning-pause \"학습 일시 중지\" off\n"
      "          button \"이전 판 복원…\" disabled\n"
      "        scrollView bordered minHeight=170 fill\n"
      "          table #learning-candidates columns=[word \"단어\" 160, kind \"처리\" 100] rows=2 "
      "selected=[1]\n"
      "            row 0: \"가름\" | \"항상 한글\"\n"
      "            row 1: \"meeting\" | \"영문 그대로\"\n"
      "        secureField \"•••••••••\" placeholder=\"API 키\"\n"
      "        popUp label=\"AI 실험 제공자\" items=[\"Claude Code\"(disabled), \"Codex\"] selected=1\n"
      "    tab #adaptive \"학습 통계\"\n"
      "      stack vertical spacing=8 align=center\n"
      "  alert \"학습 자료를 삭제할까요?\" informative=\"선택한 자료에서 나온 후보도 지웁니다.\" "
      "buttons=[\"삭제\", \"취소\"]\n");
}

TEST(Dump, StylesFramesAndRowLimitsOnRequest) {
  auto root = window("가름 정보", {420, 0});
  Node* column = root->add(stack(Axis::vertical, 6, Alignment::center, {22, 28, 22, 28}));
  column->width = 420;
  Node* title = column->add(label("가름 Gareum", {20, Weight::semibold}));
  title->labelStyle().alignment = TextAlign::center;
  Node* version = column->add(label("0.1.0 (1)", {12, Weight::regular, Design::monospacedDigits}));
  version->labelStyle().selectable = true;
  Node* detail = column->add(wrappingLabel("이 Mac 전용 설치판", {11}, Colour::secondary));
  detail->labelStyle().maxLines = 2;
  detail->labelStyle().preferredMaxWidth = 364;
  Node* many = column->add(table({{"n", "번호", 40}}));
  many->table().rowCount = [] { return 5; };
  many->table().cell = [](const std::string&, int row) {
    return Cell{std::to_string(row), "", Truncation::tail, ""};
  };
  sizeToFit(*root);

  DumpOptions options;
  options.styles = true;
  options.rows = 1;
  std::string styled = dump(*root, options);
  EXPECT_NE(styled.find("label \"가름 Gareum\" font=20,semibold align=center\n"), std::string::npos)
      << styled;
  EXPECT_NE(styled.find("label \"0.1.0 (1)\" font=12,monospacedDigits selectable\n"), std::string::npos);
  EXPECT_NE(styled.find("font=11 colour=secondary wraps lines=2 maxWidth=364\n"), std::string::npos);
  EXPECT_NE(styled.find("row 0: \"0\"\n      … 4 more rows\n"), std::string::npos);
  EXPECT_EQ(dump(*root).find("font="), std::string::npos);

  options = {};
  options.frames = true;
  std::string framed = dump(*root, options);
  EXPECT_NE(framed.find("stack vertical spacing=6 align=center insets=22,28,22,28 width=420 @0,0 420x"),
            std::string::npos)
      << framed;
  EXPECT_NE(framed.find("label \"가름 Gareum\" @"), std::string::npos);
}

TEST(Dump, ASecureFieldNeverShowsItsValue) {
  const std::string secret = "sk-ant-비밀-1234";
  auto root = window("AI", {400, 100});
  Node* field = root->add(secureField("API 키"));
  field->text = secret;
  field->identifier = "ai-key";
  layout(*root);
  for (bool frames : {false, true})
    for (bool styles : {false, true}) {
      DumpOptions options;
      options.frames = frames;
      options.styles = styles;
      std::string text = dump(*root, options);
      EXPECT_EQ(text.find("sk-"), std::string::npos) << text;
      EXPECT_EQ(text.find("비밀"), std::string::npos) << text;
      EXPECT_NE(text.find(quote(bullets(secret))), std::string::npos) << text;
    }
}

TEST(Dump, NumbersAndTextsAreWrittenOneWay) {
  const std::vector<std::pair<double, std::string>> numbers = {
      {0, "0"}, {-0.0, "0"}, {12, "12"}, {12.5, "12.5"}, {19.25, "19.25"}, {1.0 / 3, "0.33"}, {-4.004, "-4"}};
  for (const auto& [value, text] : numbers)
    EXPECT_EQ(formatNumber(value), text) << value;
  EXPECT_EQ(quote("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\x01\"");
  EXPECT_EQ(quote("‘한’"), "\"‘한’\"");
}

}  // namespace
}  // namespace gareum::ui
