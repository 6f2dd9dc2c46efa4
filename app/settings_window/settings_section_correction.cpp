// The correction page: corrections at commit and their table sheets, the phrase trial, the personal
// dictionary file, and the packs and subscription of the advanced group.
#include <algorithm>

#include "clients/dictionary_text.h"
#include "platform/main_queue.h"
#include "settings_window/settings_sections.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Draws the correction switches with their table sheets, a trial field, the dictionary file and
// the advanced packs. A sheet consists of a view and a window owned by the section: openSheet
// makes both, closeSheet drops both, and whatever the sheet asks for is put on the main queue
// first. The trial sends a phrase through the engine's corrections and then the text replacements,
// and keeps phrase and result in the section so that they survive a redraw. Everything else is
// read from the model each time body runs.
constexpr ui::Size kSheetSize{740, 540};

}  // namespace

// self_ is a sign of life: a shared pointer whose only content is the address of this section.
// Queued steps hold it weakly and so can tell whether the section still exists.
CorrectionSection::CorrectionSection(SettingsModel& model, PageNeighbours& pages)
    : model_(model), pages_(pages), self_(std::make_shared<CorrectionSection*>(this)) {}

// self_ goes with the other members, after which a step still waiting in the queue fails to lock
// it and does nothing.
CorrectionSection::~CorrectionSection() = default;

// Opens the sheet for one table. The view comes first and gets its redraw handler before shown()
// is called, so a redraw asked for from there is not lost; the window is then filled from the
// view's body and put on screen.
void CorrectionSection::openSheet(CorrectionSource source) {
  ShellServices& shell = model_.neighbours().shell;
  std::weak_ptr<CorrectionSection*> weak = self_;
  // The sheet's own buttons ask for these; the tree they run in goes only after they return.
  auto later = [weak](void (*step)(CorrectionSection&)) {
    // The lock is tried when the step runs, not when it is queued, as the section may go in
    // between. Steps are plain function pointers, so they cannot capture anything and must reach
    // the section through their argument.
    platform::mainQueue().async([weak, step] {
      if (std::shared_ptr<CorrectionSection*> self = weak.lock())
        step(**self);
    });
  };
  sheetView_ = std::make_unique<CorrectionSourceView>(
      source, shell, model_.neighbours().userDictionary,
      [later] { later([](CorrectionSection& self) { self.closeSheet(); }); });
  sheetView_->redraw = [later] {
    later([](CorrectionSection& self) {
      // A close queued ahead of this redraw has already dropped the window and the view, hence the
      // test of both.
      if (self.sheetWindow_ && self.sheetView_) {
        self.sheetWindow_->clear();
        self.sheetWindow_->add(self.sheetView_->body());
      }
    });
  };
  sheetView_->shown();
  sheetWindow_ = ui::window(std::string(source.rawValue()), kSheetSize);
  sheetWindow_->add(sheetView_->body());
  ui::show(*sheetWindow_);
}

// Takes the window off the screen, then destroys it before the view, since its nodes were built by
// that view. Calling this with no sheet open does nothing.
void CorrectionSection::closeSheet() {
  if (sheetWindow_)
    ui::orderOut(*sheetWindow_);
  sheetWindow_.reset();
  sheetView_.reset();
}

// Each stage works on the result of the one before: words, then spacing, then replacements. The
// matches are therefore looked up in the corrected text, and their positions hold for that text
// only.
std::string CorrectionSection::trialOf(std::string phrase) {
  Engine& engine = model_.neighbours().shell.engine();
  std::string text = std::move(phrase);
  if (model_.autocorrect.get())
    text = engine.autocorrect(text);
  if (model_.autoSpacing.get())
    text = engine.correctSpacing(text);
  std::vector<TextReplacements::Match> matches = pages_.replacements.matches(text);
  // Replacing from the back keeps the positions further ahead valid. In "omw omw" the matches are
  // at 0 and 4; putting the 10 units of "On my way!" in at 0 first would move the second match
  // from 4 to 11.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const TextReplacements::Match& a, const TextReplacements::Match& b) {
                     return a.location > b.location;
                   });
  // Match positions are applied as UTF-16 units. A Hangul syllable is one such unit but three
  // bytes in UTF-8, so using them on the byte string would cut inside characters.
  std::u16string units = unicode::to_utf16(text);
  for (const TextReplacements::Match& match : matches) {
    // Skips a match that reaches past the end. The first test keeps the subtraction from wrapping
    // below zero, and subtracting avoids a sum that could overflow: with 5 units, location 4 and
    // length 3, 3 > 1 skips it.
    if (match.location > units.size() || match.length > units.size() - match.location)
      continue;
    units.replace(match.location, match.length, unicode::to_utf16(match.with));
  }
  return unicode::string(units);
}

// Asks the engine and the replacements for their present numbers, so the line is as fresh as the
// last drawing.
std::string CorrectionSection::countsLine() {
  AutocorrectCounts counts = model_.neighbours().shell.engine().autocorrectCounts();
  return "단어 팩: 맞춤법·표준어 " + std::to_string(counts.spelling) + " · 외래어 표기 " +
         std::to_string(counts.loanword) + " · 드문 뜻 " + std::to_string(counts.optional) + " · 영어 오타 " +
         std::to_string(counts.english) + " · 우리 사전 " + std::to_string(counts.user) + " · " +
         "macOS 텍스트 대치 " + std::to_string(pages_.replacements.count());
}

std::unique_ptr<ui::Node> CorrectionSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  TextReplacements& replacements = pages_.replacements;
  auto form = ui::form();

  auto sheetButton = [this](std::string title, CorrectionSource source) {
    return ui::button(std::move(title), [this, source] { openSheet(source); });
  };
  // Shared by the main section and the advanced group; only the title and the spacing differ.
  auto editReplacements = [&replacements](std::string title, double spacing) {
    return row(spacing, ui::button(std::move(title), [&replacements] { replacements.openSystemSettings(); }),
               Caption{replacements.status()}.body());
  };

  auto commit = ui::section("확정할 때 고치기");
  commit->add(toggleRow(
      Name{
          "명확한 오타만 자동 교정", "됬다 → 됐다 · 문장 전체는 선택한 뒤 검사",
          "됬다 → 됐다, 할께요 → 할게요, 몇일 → 며칠처럼 한 가지로만 고칠 수 있는 말만 고칩니다. 근거는 한글 "
          "맞춤법·표준어 규정(문화체육관광부 고시)과 국립국어원 어문 규범 용례(공공누리 제1유형)입니다. "
          "주소·파일 이름·코드처럼 보이는 말은 그대로 둡니다. 바로 F2 또는 더 입력한 뒤 ⌘⌥Z로 되돌립니다. "
          "복원한 말은 입력기를 다시 켤 때까지 고치지 않습니다."}
          .body(context),
      "autocorrect", model.autocorrect.binding()));
  commit->add(sheetButton("교정표·적용 상태 보기…", CorrectionSource::spelling));
  commit->add(toggleRow(
      Name{"분명한 어법 오류 자동 교정", "커피 나오셨습니다 → 나왔습니다 · 안 되. → 안 돼.",
           "앞뒤 말을 함께 봐야 보이는 오류 가운데 한 가지로만 고칠 수 있는 17가지(사물 높임, 문장 끝 되/돼, "
           "저희 나라 → 우리나라, -든지/-던지, 로서/로써, 몇 일 → 며칠 등)를 Space·Enter로 확정할 때 "
           "고칩니다. 방금 확정한 단어로 끝나는 말만 고치고, 커서 앞 글자가 그대로일 때만 바꿉니다. Space 뒤 "
           "바로 F2를 누르면 되돌리고, 그 말은 입력기를 다시 켤 때까지 고치지 않습니다. Enter 뒤에는 ⌘⌥Z로 "
           "되돌립니다. 결제/결재·맞추다/맞히다처럼 뜻에 따라 다른 말은 바꾸지 않고, 글을 선택해 여는 맞춤법 "
           "제안 창에서 이유와 함께 보여 줍니다."}
          .body(context),
      "usageFix", model.usageFix.binding()));
  commit->add(toggleRow(
      Name{"자동 띄어쓰기", "할수있다 → 할 수 있다",
           "확실한 일부 표현을 확정할 때 띄웁니다. Space 확정 후 15초 안에 후보 바꾸기 키(기본 F2)를 누르면 "
           "원문으로 돌아갑니다. 복원한 표현은 입력기가 실행 중인 동안 다시 띄우지 않으며 개인 사전에 "
           "학습하지 않습니다."}
          .body(context),
      "autoSpacing", model.autoSpacing.binding()));
  commit->add(sheetButton("띄어쓰기 규칙·적용 상태 보기…", CorrectionSource::spacing));
  commit->add(toggleRow(
      Name{"macOS 텍스트 대치", "omw → On my way! · 시스템 설정의 단축어",
           "Space·Enter·Tab으로 확정하는 단어가 단축어와 같으면(뒤에 쉼표·괄호가 붙어도) 대치어로 바꿉니다. "
           "앱이 직접 넣은 글자와 이어지는 단축어((c), pr@)는 Space 확정 직후 바꿉니다. 영문 고정 모드와 "
           "기호만으로 된 단축어(-->)는 앱이 스스로 바꿉니다. 확정 뒤 F2로 되돌리고, 보안 입력 칸·끈 "
           "앱에서는 바꾸지 않으며, 시스템 설정의 대치 스위치가 꺼져 있으면 여기서 켜도 바꾸지 않습니다."}
          .body(context),
      "textReplacement", model.textReplacement.binding()));
  commit->add(editReplacements("시스템 텍스트 대치 편집…", 8));
  commit->add(toggleRow(
      Name{
          "앞 단어 다시 보기", "rm 남자는 → 그 남자는",
          "문장 첫 단어처럼 앞 문맥이 없어 영문으로 남은 짧은 단어(그·난·왜·내·네·좀)를 다음 단어를 "
          "Space·Enter·Tab으로 확정할 때 한글로 바꿉니다. 커서 앞 글자가 그대로일 때만 바꾸고, "
          "대문자(Go·SK)·go·/명령·@이름·직접 고른 단어·보호 강화 앱은 그대로 둡니다. 바로 F2를 누르면 바꾸기 "
          "전으로 돌아갑니다. 배우지는 않습니다."}
          .body(context),
      "lookback", model.lookback.binding()));
  commit->add(sheetButton("앞 단어 판별 규칙 보기…", CorrectionSource::lookback));
  commit->add(
      Caption{"바로 되돌리기는 F2, 뒤에 더 입력했다면 ‘가름 변경 되돌리기’(기본 ⌘⌥Z)를 사용하세요. 문장 "
              "검사는 글을 선택한 뒤 입력 메뉴에서 여세요. 변경 비교·부분 수락·복원을 제공하며, 로컬 "
              "교정은 모델이나 네트워크를 쓰지 않습니다."}
          .body());
  form->add(std::move(commit));

  auto trial = ui::section("교정 시험");
  auto phrase = ui::textField(trial_, "확정할 문구");
  phrase->identifier = "trial";
  phrase->fill = true;
  ui::Node* field = phrase.get();
  // Typing is stored without a redraw, so the old result stays on show until the trial button is
  // pressed.
  phrase->field().changed = [this, field] { trial_ = field->text; };
  trial->add(std::move(phrase));
  auto result = ui::label(trialResult_);
  result->identifier = "trialResult";
  result->labelStyle().selectable = true;
  trial->add(row(8,
                 ui::button("현재 설정으로 시험",
                            [this, redraw = context.redraw] {
                              // The result is stored before the redraw, because the label that
                              // shows it is built anew from trialResult_. The redraw function is
                              // copied out of the context for use after this call, and it may be
                              // empty.
                              trialResult_ = trialOf(trial_);
                              if (redraw)
                                redraw();
                            }),
                 std::move(result)));
  trial->add(
      Caption{"맞춤법·띄어쓰기·시스템 대치를 현재 설정으로 시험합니다. 커서 문맥 판별·한영 키 입력·앱별 "
              "예외는 실제 입력에서 적용됩니다. 시험 문구는 저장하지 않습니다."}
          .body());
  form->add(std::move(trial));

  UserDictionaryService& dictionary = model.neighbours().userDictionary;
  ShellServices& shell = model.neighbours().shell;
  AppWorkspace& workspace = pages_.workspace;
  auto ours = ui::section("우리 사전");
  // Both buttons call openLocal() when pressed, not while the page is drawn.
  ours->add(
      row(4, ui::button("우리 사전 파일 열기", [&dictionary, &shell] { shell.open(dictionary.openLocal()); }),
          ui::button("폴더 보기", [&dictionary, &workspace] { workspace.reveal({dictionary.openLocal()}); }),
          Info{"한 줄에 하나: keep(영문 그대로) · convert(항상 한글) · fix 틀린 말 고친 말 · nofix(고치지 "
               "않을 말) · ‘틀린 말 → 고친 말’."}
              .body(context)));
  ours->add(Caption{model.dictionaryStatus.get()}.body());
  form->add(std::move(ours));

  // The pack switches depend on the main correction switch: with it off they are disabled but keep
  // their values. The state is read once per drawing.
  const bool correcting = model.autocorrect.get();
  auto packToggle = [correcting](std::string title, std::string identifier, Binding<bool> binding) {
    auto toggle = plainToggle(std::move(title), std::move(identifier), std::move(binding));
    toggle->enabled = correcting;
    return toggle;
  };
  Advanced advanced;
  // Mixed signs follow the value that counts as unchanged: loanwords and English count when off,
  // the optional pack and the preview when on, and the address when it is not empty.
  advanced.changed = count(!model.autocorrectLoanwords.get(), model.autocorrectOptional.get(),
                           !model.autocorrectEnglish.get(), model.correctionPreview.get(),
                           !model.dictionaryURL.get().empty());
  advanced.content.push_back(packToggle("외래어 표기도 고침 (컨텐츠 → 콘텐츠, 캡쳐 → 캡처)",
                                        "autocorrectLoanwords", model.autocorrectLoanwords.binding()));
  advanced.content.push_back(packToggle("드물게 다른 뜻이 있는 말도 고침 (금새 → 금세, 구지 → 굳이)",
                                        "autocorrectOptional", model.autocorrectOptional.binding()));
  advanced.content.push_back(packToggle("영어 흔한 오타도 고침 (teh → the, dont → don't)",
                                        "autocorrectEnglish", model.autocorrectEnglish.binding()));
  // Built with plainToggle and not packToggle, so the preview can still be switched while
  // automatic correction is off.
  advanced.content.push_back(plainToggle("고칠 내용을 입력 중에 미리 보기 (끄면 창 없음)",
                                         "correctionPreview", model.correctionPreview.binding()));
  advanced.content.push_back(editReplacements("텍스트 대치 단축어 편집 (키보드 설정)", 4));
  advanced.content.push_back(textInput("우리 사전 구독 주소 (https · WordPress 페이지·REST·텍스트 파일)",
                                       "dictionaryURL", model.dictionaryURL.binding()));
  auto fetch = ui::button("지금 받기", [&model] { model.fetchDictionary(); });
  fetch->identifier = "fetchDictionary";
  // Fetching is offered only for an address that validURL accepts; otherwise the button is
  // disabled.
  fetch->enabled = dictionary_text::validURL(model.dictionaryURL.get()).has_value();
  auto daily = ui::checkBox("하루에 한 번 받기", model.dictionaryDaily.get());
  daily->identifier = "dictionaryDaily";
  ui::Node* dailyNode = daily.get();
  // Only the binding's setter is kept, and the new value is read from the box itself at the click.
  daily->action = [dailyNode, set = model.dictionaryDaily.binding().set] { set(dailyNode->check().on); };
  advanced.content.push_back(row(
      4, std::move(fetch), std::move(daily),
      Info{"WordPress는 글 본문에 우리 사전 형식으로 적고 페이지 주소나 /wp-json/wp/v2/pages?slug=… 주소를 "
           "넣습니다. 받기는 누를 때(또는 하루 한 번)만 하며, 받은 글은 사전 항목으로만 읽습니다."}
          .body(context)));
  auto counts = Caption{countsLine()}.body();
  counts->identifier = "packCounts";
  advanced.content.push_back(std::move(counts));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
