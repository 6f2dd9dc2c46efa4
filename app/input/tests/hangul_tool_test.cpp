// The Korean text tools: their order, titles and notices, and what each makes of a text with the real
// engine.
#include "input/hangul_tool.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "test_support.h"

namespace gareum::app {
namespace {

// Checks the text tools in two steps: the list a menu would show, then the work each tool does.
// The first test gathers title and "nothing to change" notice of every case in one list, so a
// changed order fails as much as a changed text. The second runs apply with a real Engine on short
// samples.
TEST(HangulTool, ToolsComeInMenuOrderWithTheirTexts) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (HangulTool tool : HangulTool::allCases())
    texts.emplace_back(tool.title(), tool.unchanged());
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{
                       {"맞춤법·띄어쓰기 고치기", "고칠 곳이 없습니다"},
                       {"풀어진 자모 합치기 (NFC)", "풀어진 자모가 없습니다"},
                       {"숫자를 한글로 (백이십삼만 사천오백)", "바꿀 숫자가 없습니다"},
                       {"숫자를 금액으로 (일금 … 원정)", "바꿀 숫자가 없습니다"},
                       {"로마자로 (Jongno)", "한글이 없습니다"},
                       {"로마자 이름으로 (Hong Gildong)", "한글이 없습니다"},
                       {"글자 수 세기", ""},
                   }));
}

TEST(HangulTool, EachToolGivesItsResult) {
  // The folder is declared before the engine, so it is removed only after the engine that was
  // given its paths is gone.
  test::TempFolder home{"gareum-tools"};
  Engine engine{home.path().string(), (home / "words.json").string()};
  const std::string decomposed = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";  // 한 as three jamo
  struct Case {
    HangulTool tool;
    std::string text;
    std::string result;
  };
  // A text with nothing to convert comes back the same. Counting returns its input too. Jongno
  // results from composed and from decomposed letters alike.
  const Case cases[] = {
      {HangulTool::fix, "할수있다", "할 수 있다"},
      {HangulTool::fix, "할 수 있다", "할 수 있다"},
      {HangulTool::compose, decomposed + "글", "한글"},
      {HangulTool::compose, "한글", "한글"},
      {HangulTool::numbers, "12345", "만 이천삼백사십오"},
      {HangulTool::numbers, "없음", "없음"},
      {HangulTool::amount, "15000원", "일금 일만오천원정"},
      {HangulTool::romanize, "종로", "Jongno"},
      {HangulTool::romanize, "abc", "abc"},
      {HangulTool::romanizeName, "홍길동", "Hong Gildong"},
      {HangulTool::romanize, "\xE1\x84\x8C\xE1\x85\xA9\xE1\x86\xBC로", "Jongno"},
      {HangulTool::count, "두 단어", "두 단어"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.tool.apply(test.text, engine), test.result) << test.tool.title() << ": " << test.text;
}

}  // namespace
}  // namespace gareum::app
