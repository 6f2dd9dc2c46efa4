// The dictionary page: registered words with their add row, usage, backups and resets; the list texts
// and bundles; the earlier learning records, filtered and in pages.
#include <algorithm>

#include "platform/characters.h"
#include "settings_window/settings_sections.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Shows the registered words, the exception lists and the earlier learning records, and lets each
// be edited. The section itself holds the half-typed word, its side, the entry being edited, the
// filter and the page number, so these survive the redraws that rebuild the tree. The edit buttons
// in both word lists only load the shared add row; nothing is stored until put hands it to the
// model. Handlers that change the section's own state ask for a redraw where the tree must follow.
std::unique_ptr<ui::Node> callout(std::string text) {
  return ui::wrappingLabel(std::move(text), ui::styleFont(ui::TextStyle::callout));
}

// The editor is filled from the binding once, when it is built; after that each change sends the
// whole text to the setter. Writing the lists out is left to the page's save button, which calls
// saveLists.
std::unique_ptr<ui::Node> listEditor(std::string identifier, Binding<std::string> binding) {
  auto editor = ui::textView(binding.get());
  editor->identifier = std::move(identifier);
  editor->font = ui::Font{13, ui::Weight::regular, ui::Design::monospaced};
  editor->height = 70;
  editor->fill = true;
  ui::Node* node = editor.get();
  editor->field().changed = [node, set = binding.set] { set(node->text); };
  return editor;
}

}  // namespace

// The tab keeps the two parts apart: without it raw "ab" with keys "c" and raw "a" with keys "bc"
// would give the same identifier.
std::string DictionarySection::dictionaryID(const LearnedItem& item) {
  return item.raw + "\t" + item.keys;
}

// Filters without changing the records' order. An empty or blank filter passes everything;
// otherwise the query may stand anywhere in the typed keys or in the Hangul, so " DKS " becomes
// "dks" and finds "dkssud". Only the raw text is lower-cased for the comparison, as Hangul has no
// case.
std::vector<LearnedItem> DictionarySection::shown() const {
  const std::string query = unicode::lower_str(platform::characters::trimSpaces(filter_));
  const std::vector<LearnedItem>& all = model_.learned.get();
  if (query.empty())
    return all;
  std::vector<LearnedItem> passing;
  for (const LearnedItem& item : all)
    if (unicode::lower_str(item.raw).find(query) != std::string::npos ||
        item.hangul.find(query) != std::string::npos)
      passing.push_back(item);
  return passing;
}

// editing_ tells the model which entry the word replaces; without it the word is a new one. If the
// model refuses, the text and editing_ stay so that the user can correct them. The chosen side is
// kept in either case, ready for the next word.
void DictionarySection::put() {
  if (model_.putWord(word_, korean_, editing_)) {
    word_.clear();
    editing_.reset();
  }
}

std::unique_ptr<ui::Node> DictionarySection::registered(ViewContext& context) {
  SettingsModel& model = model_;
  auto redraw = context.redraw;
  // A copy made for this drawing, used for both the count in the title and the rows, so the two
  // agree.
  const std::vector<ManualWord> words = model.manualWords();
  auto section = ui::section("직접 등록한 단어 " + std::to_string(words.size()) + "개");
  section->add(
      Caption{"후보를 바꿔도 자동으로 기억하지 않습니다. 항상 같은 표기를 쓸 단어만 여기에 등록하세요. 이전 "
              "학습 기록은 보관하며 적용하지 않습니다."}
          .body());

  auto field = ui::textField(word_, "단어 — 한글 또는 영타");
  field->identifier = "word";
  field->grows = true;
  ui::Node* fieldNode = field.get();
  auto putButton = ui::button(editing_ ? "수정 저장" : "등록", [this, redraw] {
    this->put();
    if (redraw)
      redraw();
  });
  putButton->identifier = "putWord";
  // A blank word cannot be registered. The same test is repeated on every keystroke below, where
  // the button is updated in place without a redraw; change both together.
  putButton->enabled = !platform::characters::trimWhitespace(word_).empty();
  ui::Node* putNode = putButton.get();
  field->field().changed = [this, fieldNode, putNode] {
    word_ = fieldNode->text;
    putNode->enabled = !platform::characters::trimWhitespace(word_).empty();
  };
  // Position 0 means always Hangul. The action reads the position back by the same rule, so the
  // order of the two titles must not change alone.
  auto side = ui::popUp({"항상 한글", "영문 그대로"}, korean_ ? 0 : 1);
  side->text = "처리";
  side->identifier = "side";
  side->width = 165;
  ui::Node* sideNode = side.get();
  side->action = [this, sideNode, redraw] {
    korean_ = sideNode->choice().selected == 0;
    if (redraw)
      redraw();
  };
  // Made only while an entry is being edited. It drops the text and editing_, which returns the
  // row to registering a new word and leaves the stored entry untouched.
  auto cancel = editing_ ? ui::button("취소",
                                      [this, redraw] {
                                        word_.clear();
                                        editing_.reset();
                                        if (redraw)
                                          redraw();
                                      })
                         : nullptr;
  auto addRow = row(8, std::move(field), std::move(side), std::move(putButton), std::move(cancel));
  addRow->fill = true;
  section->add(std::move(addRow));
  section->add(
      Caption{"수정·삭제 전에도 자동 백업합니다. 반대 처리의 같은 단어를 등록하면 이전 규칙을 교체합니다."}
          .body());

  for (const ManualWord& word : words) {
    // No recorded use is told apart from a count and gets its own text, since there is no last
    // date to format.
    std::optional<DictionaryStorage::Use> use = pages_.places.usage(word.id());
    std::string usage =
        use ? "사용 " + std::to_string(use->count) + "회 · 최근 " + pages_.places.formatDate(use->last)
            : "사용 기록 없음";
    auto line = row(8, ui::label(word.word, ui::Font{13, ui::Weight::bold}),
                    secondaryLabel(word.korean ? "항상 한글" : "영문 그대로"),
                    secondaryLabel(std::move(usage), ui::TextStyle::caption), ui::spacer(),
                    ui::button("수정",
                               [this, word, redraw] {
                                 // Fills the add row with this entry and remembers it as the one
                                 // to replace. The word was captured by value because the list it
                                 // came from ends with this drawing.
                                 word_ = word.word;
                                 korean_ = word.korean;
                                 editing_ = word;
                                 if (redraw)
                                   redraw();
                               }),
                    ui::button("삭제", [&model, word] { model.removeWord(word); }));
    line->identifier = word.id();
    line->fill = true;
    section->add(std::move(line));
  }
  section->add(
      Caption{"사용 횟수는 이 버전부터 사전 규칙의 표기가 실제 확정된 횟수입니다. 후보 미리보기·취소·직접 "
              "뒤집기는 세지 않습니다. 과거 횟수는 추정하지 않습니다."}
          .body());
  UserDictionaryService& dictionary = model.neighbours().userDictionary;
  DictionaryFiles& files = model.neighbours().dictionary;
  ShellServices& shell = model.neighbours().shell;
  section->add(
      row(8, ui::button("개인 파일 열기", [&dictionary, &shell] { shell.open(dictionary.openLocal()); }),
          ui::button("지금 백업", [&model] { model.backupDictionary(); }),
          ui::button("백업 복원…", [&model] { model.restoreDictionary(); }),
          ui::button("백업 폴더", [&files, &shell] { shell.open(files.backups()); })));
  section->add(
      row(8,
          ui::button("등록 사전 초기화…",
                     [&model] { model.resetDictionary(SettingsModel::manualPart(), "직접 등록 사전"); }),
          ui::button("사용 횟수 초기화…",
                     [&model] { model.resetDictionary(SettingsModel::usagePart(), "사용 횟수"); })));
  return section;
}

std::unique_ptr<ui::Node> DictionarySection::learned(ViewContext& context) {
  SettingsModel& model = model_;
  auto redraw = context.redraw;
  // The filtered list is worked out again at each drawing; total counts all records, so the header
  // can show both numbers while a filter is typed.
  const std::vector<LearnedItem> passing = shown();
  const std::size_t total = model.learned.get().size();
  std::string header = "이전 학습 기록 " + std::to_string(total);
  if (!filter_.empty())
    header += "개 중 " + std::to_string(passing.size());
  auto section = ui::section(header + "개 · 미적용");
  section->add(
      Caption{"기존 파일을 보존했습니다. 사용 횟수는 알 수 없습니다. 필요한 항목만 확인해 ‘등록 편집’으로 "
              "옮기세요. 목록은 최근 선택부터 " +
              std::to_string(pageSize) + "개씩 보여 줍니다."}
          .body());
  AppWorkspace& workspace = pages_.workspace;
  DictionaryPlaces& places = pages_.places;
  section->add(row(
      8, ui::button("저장 파일 보기", [&workspace, &places] { workspace.reveal({places.storePath()}); }),
      ui::button("백업 내보내기…", [&model] { model.export_(); }), ui::button("이전 기록 초기화…", [&model] {
        model.resetDictionary(SettingsModel::learningPart(), "이전 학습 기록");
      })));
  auto filter = ui::textField(filter_, "찾기 — 영타나 한글 일부");
  filter->identifier = "learnedFilter";
  filter->fill = true;
  ui::Node* filterNode = filter.get();
  filter->field().changed = [this, filterNode, redraw] {
    filter_ = filterNode->text;
    // A page number belongs to the list it was chosen in, so a new filter starts again at the
    // first page.
    page_ = 0;
    if (redraw)
      redraw();
  };
  section->add(std::move(filter));

  // Were pageSize 20, 45 matches would give last = 44 / 20 = 2; page 2 then has first = 40 and
  // rows = min(20, 5) = 5, shown as "41–45 / 45개". With no match last is held at 0 and rows is 0,
  // so the loop below draws nothing.
  const int n = static_cast<int>(passing.size());
  const int last = std::max(0, (n - 1) / pageSize);
  // Deleting records can leave page_ beyond the end; the last page is then shown without changing
  // page_.
  const int displayed = std::min(page_, last);
  const int first = displayed * pageSize;
  const int rows = std::min(pageSize, n - first);
  if (n == 0) {
    // Records exist but none passes the filter, or there are none at all: the two cases get
    // different texts.
    auto empty = ui::label(total > 0 ? "찾는 단어가 없습니다." : "아직 기억한 선택이 없습니다.");
    empty->identifier = "learnedEmpty";
    section->add(std::move(empty));
  } else {
    auto label = ui::label(std::to_string(first + 1) + "–" + std::to_string(first + rows) + " / " +
                           std::to_string(n) + "개");
    label->identifier = "learnedPaging";
    // Steps from the page on show and not from page_: with page_ at 5 and the last page 2, this
    // goes to 1, where 5 - 1 would still show page 2.
    auto previous = ui::button("이전", [this, displayed, redraw] {
      page_ = displayed - 1;
      if (redraw)
        redraw();
    });
    previous->identifier = "learnedPrevious";
    previous->enabled = displayed > 0;
    auto next = ui::button("다음", [this, displayed, redraw] {
      page_ = displayed + 1;
      if (redraw)
        redraw();
    });
    next->identifier = "learnedNext";
    // Also false when page_ lies beyond the end, where the last page is already the one displayed.
    next->enabled = page_ < last;
    auto paging = row(8, std::move(label), ui::spacer(), std::move(previous), std::move(next));
    paging->fill = true;
    section->add(std::move(paging));
  }
  for (int index = first; index < first + rows && index < n; ++index) {
    const LearnedItem& item = passing[static_cast<std::size_t>(index)];
    auto line = row(8, ui::label(item.korean ? item.hangul : item.raw, ui::Font{13, ui::Weight::bold}),
                    secondaryLabel(item.korean ? "← " + item.raw : "(한글로 안 바꿈: " + item.hangul + ")"),
                    item.contexts != 0
                        ? secondaryLabel("문맥 " + std::to_string(item.contexts), ui::TextStyle::caption)
                        : nullptr,
                    ui::spacer(),
                    ui::button("등록 편집",
                               [this, item, redraw] {
                                 // Copies the record into the add row in the form that matches its
                                 // side: the Hangul if it was converted, else the typed letters.
                                 // editing_ is cleared because this is to be a new entry; the
                                 // earlier record itself stays in the list.
                                 word_ = item.korean ? item.hangul : item.raw;
                                 korean_ = item.korean;
                                 editing_.reset();
                                 if (redraw)
                                   redraw();
                               }),
                    ui::button("지우기", [&model, item] { model.forget(item); }));
    line->identifier = "learned-" + dictionaryID(item);
    line->fill = true;
    section->add(std::move(line));
  }
  return section;
}

// Puts the registered words first, then the advanced group with the list texts and bundles, and
// the earlier records last.
std::unique_ptr<ui::Node> DictionarySection::body(ViewContext& context) {
  SettingsModel& model = model_;
  auto form = ui::form();
  form->add(registered(context));

  Advanced advanced;
  // Both lists together count as one change, whether one or both have text.
  advanced.changed = count(!model.keepText.get().empty() || !model.convertText.get().empty());
  advanced.content.push_back(callout("절대 바꾸지 않을 단어(영문 그대로) — 한 줄에 하나"));
  advanced.content.push_back(listEditor("keepText", model.keepText.binding()));
  advanced.content.push_back(callout("항상 한글로 바꿀 단어 — 한글(안녕) 또는 영타(dkssud)로"));
  advanced.content.push_back(listEditor("convertText", model.convertText.binding()));
  AppWorkspace& workspace = pages_.workspace;
  DictionaryPlaces& places = pages_.places;
  advanced.content.push_back(
      row(4, ui::button("예외 목록 저장", [&model] { model.saveLists(); }),
          ui::button("파일 보기",
                     [&workspace, &places] {
                       // Shows the two list files together; their paths are asked for at the
                       // click.
                       workspace.reveal({places.keepFile(), places.convertFile()});
                     }),
          Info{"목록은 " + places.folder().string() +
               "의 keep.txt·convert.txt에도 있습니다. 파일을 고치면 다음 입력부터 반영됩니다."}
              .body(context)));
  advanced.content.push_back(row(4, ui::button("내보내기…", [&model] { model.export_(); }),
                                 ui::button("가져오기…", [&model] { model.importBundle(); }),
                                 Info{"기억한 선택·예외 목록·설정을 한 파일로 주고받습니다. Windows판과 같은 "
                                      "형식입니다. 가져오면 지금 것에 "
                                      "더합니다."}
                                     .body(context)));
  form->add(advanced.body(context));
  form->add(learned(context));
  return form;
}

}  // namespace gareum::app
