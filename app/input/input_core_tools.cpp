// The Korean text tools run on the selection of the document.
#include "input/input_core.h"
#include "input/input_core_support.h"

namespace gareum::app {

using namespace support;

// Runs a text tool on the selected text and either shows a count or replaces the selection with
// the result. Any composition is committed first, so the selection is read from the settled
// document. Unreadable or empty selections and unchanged results end in a notice without an
// insertion.
void InputCore::runTool(HangulTool tool, const Client& client) {
  updateRecording();
  Client view = textView(client);
  if (engine.isComposing())
    apply(engine.commitPending(), view, "tool", true);
  std::optional<Range> selection = view->selectedRange();
  if (!selection || !selection->found())
    return notice("선택한 글자를 읽지 못했습니다", view);
  if (selection->length < 1)
    return notice("글자를 먼저 선택하세요", view);
  std::optional<std::u16string> text = view->text(*selection);
  // The text must be as long as the selection claims, since the result replaces that whole range
  // and a partial read would lose the rest.
  if (!text || length(*text) != selection->length)
    return notice("선택한 글자를 읽지 못했습니다", view);
  std::string original = utf8(*text);
  // Counting only reports, so it returns before the replacement below.
  if (tool == HangulTool::count) {
    TextCountInfo counts = engine.countText(original);
    std::string counted = "공백 포함 " + std::to_string(counts.withSpaces) + "자 · 공백 제외 " +
                          std::to_string(counts.withoutSpaces) + "자 · 단어 " + std::to_string(counts.words) +
                          " · " + std::to_string(counts.legacyBytes) + "바이트(한글 2) · UTF-8 " +
                          std::to_string(counts.utf8Bytes) + "바이트";
    if (std::shared_ptr<Feedback> panel = feedback.lock())
      panel->showNotice(counted, caretOf(view), true);
    return;
  }
  std::string result = tool.apply(original, engine);
  if (result == original)
    return notice(std::string(tool.unchanged()), view);
  view->insert(utf16(result), *selection);
  engine.forgetReconversion();
  diagnostics.correction("tool");
  hidePanel();
}

}  // namespace gareum::app
