// The correction-source sheet's table, search and paging, and its drawing.
#include "settings_window/correction_sheet.h"

#include "settings/settings.h"
#include "settings_window/settings_blocks.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Builds a settings sheet for one of three correction kinds and, for the spelling kind, lets the
// user search the engine's table page by page. shown() has to run before body() for the table to
// have lines: it splits the engine's text into table_, and page() filters that copy at each
// drawing. The search field and the paging buttons only change filter_ or page_ and ask for a
// redraw; the next body() works out the visible lines from them. The titles are indexed by the
// enum's value, so their order must stay spelling, spacing, lookback.
constexpr std::string_view kTitles[] = {"맞춤법 교정 원천", "띄어쓰기 원천", "앞 단어 판별 원천"};

std::string onOff(bool on) {
  return on ? "켜짐" : "꺼짐";
}

std::unique_ptr<ui::Node> text(std::string content) {
  return ui::wrappingLabel(std::move(content));
}

}  // namespace

std::optional<CorrectionSource> CorrectionSource::fromRawValue(std::string_view raw) {
  // Whole titles are compared byte for byte, so part of a title or one with an extra space gives
  // nullopt.
  for (Case each : {spelling, spacing, lookback})
    if (kTitles[each] == raw)
      return CorrectionSource(each);
  return std::nullopt;
}

std::string_view CorrectionSource::rawValue() const {
  return kTitles[value_];
}

CorrectionSourceView::CorrectionSourceView(CorrectionSource source,
                                           ShellServices& shell,
                                           UserDictionaryService& dictionary,
                                           std::function<void()> dismiss)
    : source_(source), shell_(shell), dictionary_(dictionary), dismiss_(std::move(dismiss)) {}

void CorrectionSourceView::shown() {
  // The other two sheets show fixed text, so table_ stays empty for them.
  if (source_ != CorrectionSource::spelling)
    return;
  std::string all = shell_.engine().autocorrectSource();
  // Clearing first makes a second call replace the lines instead of adding to them.
  table_.clear();
  std::size_t begin = 0;
  // Cuts at each newline and takes the rest as the last line. "a\nb" is cut at 1, then begin is 2
  // and no newline follows, so the lines are "a" and "b". An empty text gives one empty line.
  while (true) {
    std::size_t end = all.find('\n', begin);
    table_.push_back(all.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos)
      break;
    begin = end + 1;
  }
}

void CorrectionSourceView::setFilter(std::string filter) {
  filter_ = std::move(filter);
  // The old page number counted within the old matches and would point at unrelated lines under
  // the new filter.
  page_ = 0;
}

// Filters the whole table at each call but copies only the lines of one page; the matches are kept
// as pointers into table_, which does not change meanwhile. A page_ beyond the end is left as it
// is, and the corrected number is returned in Page::shown.
CorrectionSourceView::Page CorrectionSourceView::page() const {
  const std::string needle = unicode::lower_str(filter_);
  std::vector<const std::string*> matching;
  for (const std::string& line : table_)
    if (needle.empty() || unicode::lower_str(line).find(needle) != std::string::npos)
      matching.push_back(&line);
  Page page;
  page.matches = matching.size();
  // The sizes are unsigned, so zero matches must be caught before subtracting 1. 250 matches give
  // 249 / 100 = 2, three pages counted from 0; exactly 100 give 0, a single page.
  page.last = page.matches == 0 ? 0 : (page.matches - 1) / pageSize;
  page.shown = std::min(page_, page.last);
  // With 250 matches and page 2 this starts at index 200 and stops after 50 lines, at the end of
  // the matches.
  for (std::size_t index = page.shown * pageSize; index < matching.size() && page.lines.size() < pageSize;
       ++index)
    page.lines.push_back(*matching[index]);
  return page;
}

std::unique_ptr<ui::Node> CorrectionSourceView::body() {
  const bool spelling = source_ == CorrectionSource::spelling;
  auto sheet = ui::stack(ui::Axis::vertical, 12, ui::Alignment::leading, ui::uniform(20));
  sheet->identifier = "correction-source";
  sheet->width = 740;
  sheet->height = spelling ? 540 : 370;

  auto top = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  top->fill = true;
  top->add(ui::label(std::string(source_.rawValue()),
                     ui::Font{ui::styleFont(ui::TextStyle::title2).size, ui::Weight::bold}));
  top->add(ui::spacer());
  top->add(ui::button("닫기", [this] {
    if (dismiss_)
      dismiss_();
  }));
  sheet->add(std::move(top));

  // The owner may leave redraw unset, and calling an empty std::function throws.
  auto request = [this] {
    if (redraw)
      redraw();
  };
  switch (source_) {
    case CorrectionSource::spelling: {
      sheet->add(text("자동 맞춤법 교정: " + onOff(Settings::autocorrect()) +
                      " · 아래 그룹 스위치는 전체 교정이 켜져 있을 때 적용됩니다."));
      sheet->add(secondaryLabel(
          "내장: 한글 맞춤법·표준어 및 국립국어원 어문 규범 용례(공공누리 제1유형), 영어 오타표. 개인·구독 "
          "항목은 함께 읽습니다. 내장표는 읽기 전용이며 개인 파일의 fix·nofix로 보완합니다.",
          ui::TextStyle::callout));
      auto search = ui::searchField("교정 전·후 단어나 그룹 찾기");
      search->identifier = "correction-filter";
      search->text = filter_;
      search->fill = true;
      // The raw pointer is taken before the move below; moving a unique_ptr leaves the node at the
      // same address, so the handler can still read its text.
      ui::Node* field = search.get();
      search->field().changed = [this, field, request] {
        setFilter(field->text);
        request();
      };
      sheet->add(std::move(search));

      Page shown = page();
      auto paging = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
      paging->fill = true;
      paging->add(ui::label("일치 " + std::to_string(shown.matches) + "개 · " +
                                std::to_string(shown.shown + 1) + "/" + std::to_string(shown.last + 1) + "쪽",
                            ui::styleFont(ui::TextStyle::caption)));
      paging->add(ui::spacer());
      // Steps from the corrected page number, not from page_, which may lie past the end: with
      // page_ 9 and a last page of 2, this goes to 1.
      auto previous = ui::button("이전", [this, shown, request] {
        page_ = shown.shown - 1;
        request();
      });
      // Being disabled on page 0 keeps the unsigned subtraction in the handler from wrapping
      // round.
      previous->enabled = shown.shown > 0;
      auto next = ui::button("다음", [this, shown, request] {
        page_ = shown.shown + 1;
        request();
      });
      next->enabled = shown.shown < shown.last;
      paging->add(std::move(previous));
      paging->add(std::move(next));
      sheet->add(std::move(paging));

      std::string lines;
      for (const std::string& line : shown.lines)
        lines += (lines.empty() ? "" : "\n") + line;
      auto table = ui::label(lines, ui::Font{ui::styleFont(ui::TextStyle::callout).size, ui::Weight::regular,
                                             ui::Design::monospaced});
      table->identifier = "correction-table";
      table->labelStyle().selectable = true;
      table->fill = true;
      auto scroll = ui::scrollView(std::move(table));
      scroll->fill = true;
      scroll->grows = true;
      sheet->add(std::move(scroll));
      break;
    }
    case CorrectionSource::spacing:
      sheet->add(text("자동 띄어쓰기: " + onOff(Settings::autoSpacing())));
      sheet->add(
          text("별도 편집 파일 없이 앱에 포함된 규칙을 적용합니다. 256 UTF-16자 이하의 한글 구간에 공백만 "
               "추가하며 "
               "기존 글자와 띄어쓰기는 유지합니다."));
      sheet->add(
          text("주요 규칙: 관형형+수/것/거/때, 줄 알다, 적 있다, 듯하다, 해야 하다, 할 텐데, 할 리 없다, 할 "
               "뻔하다, "
               "하는 중, 할 게 없다."));
      sheet->add(
          text("예: 할수있다 → 할 수 있다 · 할것이다 → 할 것이다\nSpace 확정 직후 후보 바꾸기(기본 Fn+F2)로 "
               "복원하면 "
               "해당 표현은 이번 실행 동안 다시 고치지 않습니다."));
      break;
    case CorrectionSource::lookback:
      sheet->add(text("앞 단어 다시 보기: " + onOff(Settings::lookback())));
      sheet->add(
          text("편집할 단어 파일이 아닌 문맥 판별 규칙입니다. 다음 단어를 확정할 때 앞의 짧고 모호한 입력을 "
               "재평가합니다. 실제 커서 앞 글자가 그대로일 때만 바꿉니다."));
      sheet->add(text(
          "예: so 키보드 → 내 키보드 · so good → so good\n대문자 약어·명령·직접 고른 후보·보호 강화 앱은 "
          "보존합니다. Fn+F2로 직전 변경을 복원할 수 있습니다. 자동으로 학습하지 않습니다."));
      break;
  }
  // The spelling sheet has a scroll view that grows; the others need this spacer to take up the
  // spare height above the bottom row.
  if (!spelling)
    sheet->add(ui::spacer());

  auto bottom = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  bottom->add(ui::button("개인 교정 파일 편집", [this] { shell_.open(dictionary_.openLocal()); }));
  bottom->add(secondaryLabel("저장 후 다음 입력부터 반영", ui::TextStyle::caption));
  sheet->add(std::move(bottom));
  return sheet;
}

}  // namespace gareum::app
