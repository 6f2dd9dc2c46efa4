// The seven Korean text tools over the engine's text operations.
#include "input/hangul_tool.h"

#include "engine/engine.h"
#include "platform/characters.h"
#include "platform/utf16.h"

namespace gareum::app {

namespace {

// Maps each tool to its menu texts and to the engine or platform call that does its work. The
// enum, kTexts and allCases share one order, since title and unchanged index kTexts by the tool's
// value.
struct ToolText {
  std::string_view title;
  std::string_view unchanged;
};

constexpr ToolText kTexts[HangulTool::caseCount] = {
    {"맞춤법·띄어쓰기 고치기", "고칠 곳이 없습니다"},
    {"풀어진 자모 합치기 (NFC)", "풀어진 자모가 없습니다"},
    {"숫자를 한글로 (백이십삼만 사천오백)", "바꿀 숫자가 없습니다"},
    {"숫자를 금액으로 (일금 … 원정)", "바꿀 숫자가 없습니다"},
    {"로마자로 (Jongno)", "한글이 없습니다"},
    {"로마자 이름으로 (Hong Gildong)", "한글이 없습니다"},
    {"글자 수 세기", ""},
};

// Joins decomposed Hangul: U+1112, U+1161 and U+11AB become the single U+D55C (한).
std::string composed(const std::string& text) {
  return platform::toUTF8(platform::characters::nfc(platform::toUTF16(text)));
}

}  // namespace

const std::array<HangulTool, HangulTool::caseCount>& HangulTool::allCases() {
  static constexpr std::array<HangulTool, caseCount> all = {fix,      compose,      numbers, amount,
                                                            romanize, romanizeName, count};
  return all;
}

std::string_view HangulTool::title() const {
  return kTexts[value_].title;
}

std::string_view HangulTool::unchanged() const {
  return kTexts[value_].unchanged;
}

std::string HangulTool::apply(const std::string& text, Engine& engine) const {
  switch (value_) {
    case fix:
      // The engine gets composed syllables here and for romanizing, so text with loose jamo gives
      // the same result as composed text; the number tools pass the text on as it came.
      return engine.fixText(composed(text));
    case compose:
      return composed(text);
    case numbers:
      return engine.numbersToKorean(text, false);
    case amount:
      return engine.numbersToKorean(text, true);
    case romanize:
      return engine.romanize(composed(text), false);
    case romanizeName:
      return engine.romanize(composed(text), true);
    case count:
      break;
  }
  return text;
}

}  // namespace gareum::app
