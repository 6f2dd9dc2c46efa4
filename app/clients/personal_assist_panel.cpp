// The personal-expressions panel: its window, the one request in flight with its stale-reply rule,
// the search with its delay and keys, and the order of the rows.
#include "clients/personal_assist_panel.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

#include "clients/data_folder.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/characters.h"
#include "platform/pasteboard.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using ui::Node;

// Shows the saved expressions in a searchable list, inserts or copies the chosen one and sends
// changes to the assist service. Requests pass through send, which lets one run at a time, and
// their results come back to handle, which refills items_, the list behind the table, the
// selection and the buttons. Each search edit raises revision_, so a successful reply to an older
// revision is not displayed but followed by a new "list". Panels are created by make, because the
// handlers set in build need a shared owner, and the one that show opens lives until its window
// closes.
constexpr std::string_view kLoading = "불러오는 중…";
constexpr std::string_view kInserted =
    "표현을 원래 입력 칸에 보냈습니다. 되돌리기 키는 입력 메뉴에 표시됩니다.";

// Owns the panel opened by show: this reference keeps it alive until windowWillClose resets it.
std::shared_ptr<PersonalAssistPanel>& currentPanel() {
  static std::shared_ptr<PersonalAssistPanel> panel;
  return panel;
}

// Each user-perceived character of the text as it compares for a search: without its nonspacing
// marks and with its case folded.
std::vector<icu::UnicodeString> searchKeys(const std::string& text) {
  std::vector<icu::UnicodeString> keys;
  icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(error);
  const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(error);
  if (U_FAILURE(error))
    return keys;
  // The bounds are offsets in UTF-16 units, one more than there are characters: "abc" gives 0, 1,
  // 2, 3 and so three keys. Writing the loop test as at + 1 also covers an empty list without
  // unsigned wraparound.
  const std::vector<std::size_t> bounds = platform::characters::boundaries(
      std::u16string_view(reinterpret_cast<const char16_t*>(units.getBuffer()), units.length()));
  for (std::size_t at = 0; at + 1 < bounds.size(); ++at) {
    // Decomposing splits a letter from its marks, so "é" loses its accent below. A Hangul syllable
    // splits into jamo, which are letters and not marks; they all stay, and composing joins them
    // into the same syllable again.
    icu::UnicodeString decomposed = decompose->normalize(
        units.tempSubStringBetween(static_cast<int32_t>(bounds[at]), static_cast<int32_t>(bounds[at + 1])),
        error);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
      UChar32 c = decomposed.char32At(i);
      if (u_charType(c) != U_NON_SPACING_MARK)
        bare.append(c);
      // A character outside the basic plane takes two units, so the step depends on the character.
      i += U16_LENGTH(c);
    }
    keys.push_back(compose->normalize(bare, error).foldCase());
  }
  return keys;
}

// Whether the text holds the query, ignoring case and diacritics, on character boundaries.
bool contains(const std::vector<icu::UnicodeString>& text, const std::vector<icu::UnicodeString>& query) {
  // Whole characters are compared, so "하" is not found in "한글" although its jamo begin "한". An
  // empty text holds nothing here, not even an empty query; arranged therefore skips this test
  // when there is no query.
  return std::search(text.begin(), text.end(), query.begin(), query.end()) != text.end();
}

// Keeps diacritics, unlike searchKeys, which makes the prefix test in arranged stricter than the
// search: "cafe" finds a precomposed "Café" but does not count as its prefix.
std::string lowered(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getDefault()).toUTF8String(out);
  return out;
}

// The order file browsers give names: by the locale's collation with numbers by their value.
const icu::Collator& nameOrder() {
  // Built once, on first use, so a later change of the default locale has no effect on the order.
  // If that locale's collator cannot be made, the root one takes its place.
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getDefault(), error));
    if (U_FAILURE(error) || !made) {
      error = U_ZERO_ERROR;
      made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), error));
    }
    if (made)
      made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, error);
    return made;
  }();
  return *collator;
}

bool nameBefore(const std::string& left, const std::string& right) {
  UErrorCode error = U_ZERO_ERROR;
  UCollationResult order = nameOrder().compareUTF8(left, right, error);
  // Texts the collator holds equal, or fails to compare, are ordered by their bytes, so two
  // different texts still get a definite order.
  if (U_FAILURE(error) || order == UCOL_EQUAL)
    return left < right;
  return order == UCOL_LESS;
}

// The reply's items that hold the query, in the panel's order.
std::vector<AssistItem> arranged(const std::vector<AssistItem>& items, const std::string& query) {
  // Points into the caller's items, which must stay unchanged until the rows are copied out. The
  // prefix flag is worked out once per item rather than in every comparison of the sort.
  struct Row {
    const AssistItem* item;
    bool prefix;
  };
  std::vector<icu::UnicodeString> wanted = searchKeys(query);
  std::string loweredQuery = lowered(query);
  std::vector<Row> rows;
  for (const AssistItem& item : items) {
    if (!query.empty() && !contains(searchKeys(item.text), wanted))
      continue;
    rows.push_back({&item, !query.empty() && lowered(item.text).starts_with(loweredQuery)});
  }
  // Each rule decides only when those before it tie: prefix match, more copies, greater last
  // copied day, then name. For the query "안녕", "안녕하세요" with no copies comes before "모두 안녕" with
  // nine.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) {
    if (left.prefix != right.prefix)
      return left.prefix;
    if (left.item->copies != right.item->copies)
      return left.item->copies > right.item->copies;
    if (left.item->last_copied_day != right.item->last_copied_day)
      return left.item->last_copied_day > right.item->last_copied_day;
    return nameBefore(left.item->text, right.item->text);
  });
  std::vector<AssistItem> out;
  out.reserve(rows.size());
  for (const Row& row : rows)
    out.push_back(*row.item);
  return out;
}

std::unique_ptr<Node> secondaryNote(std::string text) {
  return ui::wrappingLabel(std::move(text), {}, ui::Colour::secondary);
}

}  // namespace

PersonalAssistPanel::PersonalAssistPanel(bool standalone,
                                         std::shared_ptr<PersonalAssistClient> service,
                                         CopyText copyText,
                                         InsertText insertText)
    : service_(std::move(service)),
      copyText_(std::move(copyText)),
      insertText_(std::move(insertText)),
      standalone_(standalone) {
  // A null service or copy function gets a default, but a null insertText_ stays null: it means
  // there is no place to insert into, and the panel then copies instead.
  if (!service_)
    service_ = PersonalAssistClient::make(platform::mainBundle().toolPath("gareum-assist"),
                                          applicationDataFolder() / "personal-expressions.json", false);
  if (!copyText_)
    copyText_ = platform::copyToGeneralPasteboard;
}

PersonalAssistPanel::~PersonalAssistPanel() {
  // Drops a delayed reload that would have no panel left to act on.
  debounce_.cancel();
}

std::shared_ptr<PersonalAssistPanel> PersonalAssistPanel::make(bool standalone,
                                                               std::shared_ptr<PersonalAssistClient> service,
                                                               CopyText copyText,
                                                               InsertText insertText) {
  std::shared_ptr<PersonalAssistPanel> panel(
      new PersonalAssistPanel(standalone, std::move(service), std::move(copyText), std::move(insertText)));
  // Building cannot move into the constructor: weak_from_this gives an empty pointer until the
  // shared pointer above owns the panel, and every handler would then do nothing. controls and
  // reload follow because they use the nodes made by build.
  panel->build();
  panel->controls();
  panel->reload();
  return panel;
}

std::shared_ptr<PersonalAssistPanel> PersonalAssistPanel::current() {
  return currentPanel();
}

void PersonalAssistPanel::show(bool standalone, std::optional<std::string> query, InsertText insertText) {
  std::shared_ptr<PersonalAssistPanel>& panel = currentPanel();
  if (!panel)
    panel = make(standalone, nullptr, nullptr, nullptr);
  // Replaced on each call, so an insertion meant for an earlier input position is not kept;
  // passing null turns inserting off. The standalone argument, in contrast, counts only when the
  // panel is created.
  panel->insertText_ = std::move(insertText);
  panel->controls();
  if (query && !query->empty()) {
    panel->search_->text = *query;
    // Takes the same path as typing. On a new panel the first "list" is still under way with
    // revision 0; this raises the revision to 1, so that reply is passed over and the list is
    // requested again.
    panel->searchTextChanged();
  }
  ui::orderFront(*panel->window_);
}

std::function<void()> PersonalAssistPanel::action(void (PersonalAssistPanel::*method)()) {
  // The panel owns the nodes that store these handlers, so a strong reference would form a cycle
  // and keep it alive for good. Locking holds the panel for the length of the call.
  std::weak_ptr<PersonalAssistPanel> weak = weak_from_this();
  return [weak, method] {
    if (std::shared_ptr<PersonalAssistPanel> self = weak.lock())
      ((*self).*method)();
  };
}

void PersonalAssistPanel::build() {
  auto window = ui::panel({760, 580});
  window->text = "내 표현 · 이 기기에서 처리";
  ui::Window& state = window->window();
  state.titled = true;
  state.closable = true;
  state.resizable = true;
  state.canBecomeKey = true;
  state.becomesKeyOnlyIfNeeded = true;
  state.hidesOnDeactivate = false;
  state.minSize = {700, 550};
  state.willClose = action(&PersonalAssistPanel::windowWillClose);

  Node* column = window->add(ui::stack(ui::Axis::vertical, 14, ui::Alignment::leading, ui::uniform(22)));
  column->add(ui::label("자주 쓰는 문장을 찾아 바로 쓰세요", {23, ui::Weight::semibold}));
  column
      ->add(secondaryNote(
          "검색 → 선택 → 커서에 넣기. 자주 사용한 표현이 먼저 나옵니다. 등록한 표현만 이 기기에 "
          "저장합니다."))
      ->fill = true;

  // The node pointers kept from here on are borrowed from the tree under window, which window_
  // takes over at the end of build; they hold as long as their nodes stay in it.
  search_ = column->add(ui::searchField("표현 찾기 · 일부만 입력해도 검색 / ↑↓ 선택 · Return 사용"));
  search_->label = "표현 찾기";
  search_->identifier = "assist-search";
  search_->fill = true;
  search_->field().changed = action(&PersonalAssistPanel::searchTextChanged);
  std::weak_ptr<PersonalAssistPanel> weak = weak_from_this();
  search_->field().command = [weak](ui::Key key) {
    std::shared_ptr<PersonalAssistPanel> self = weak.lock();
    return self && self->searchCommand(key);
  };

  auto list = ui::table({{"expression", "내 표현", 680}});
  list->label = "내 표현 목록";
  list->identifier = "assist-items";
  ui::Table& rows = list->table();
  rows.headerVisible = false;
  rows.rowHeight = 30;
  rows.alternatingRows = true;
  // The table reads items_ directly, so each change to items_ must be followed by ui::reloadData,
  // as handle and searchTextChanged do.
  rows.rowCount = [weak] {
    std::shared_ptr<PersonalAssistPanel> self = weak.lock();
    return self ? static_cast<int>(self->items_.size()) : 0;
  };
  rows.cell = [weak](const std::string&, int row) -> std::optional<ui::Cell> {
    std::shared_ptr<PersonalAssistPanel> self = weak.lock();
    // The row is checked against the current items_, which may have become shorter since the table
    // last asked for its count.
    if (!self || row < 0 || static_cast<std::size_t>(row) >= self->items_.size())
      return std::nullopt;
    const std::string& text = self->items_[static_cast<std::size_t>(row)].text;
    return ui::Cell{text, text, ui::Truncation::tail, {}};
  };
  rows.selectionChanged = action(&PersonalAssistPanel::controls);
  list->action = action(&PersonalAssistPanel::useItem);
  // Taken before the list moves into the scroll view, which owns it afterwards.
  table_ = list.get();
  Node* scroll = column->add(ui::scrollView(std::move(list), true));
  scroll->minHeight = 150;
  scroll->fill = true;
  scroll->grows = true;

  Node* buttons = column->add(ui::stack(ui::Axis::horizontal, 8));
  insertButton_ = buttons->add(ui::button("커서에 넣기", action(&PersonalAssistPanel::insertItem)));
  copyButton_ = buttons->add(ui::button("복사", action(&PersonalAssistPanel::copyItem)));
  manageButton_ =
      buttons->add(ui::checkBox("표현 관리", false, action(&PersonalAssistPanel::toggleManagement)));

  status_ = column->add(ui::wrappingLabel(std::string(kLoading)));
  status_->label = "추천 상태";
  status_->identifier = "assist-status";
  status_->fill = true;

  Node* entry = column->add(ui::stack(ui::Axis::horizontal, 8));
  entry->fill = true;
  expression_ = entry->add(ui::textField({}, "새 표현 · 한 줄 2~256자, 최대 512개"));
  expression_->label = "새 표현";
  expression_->identifier = "assist-expression";
  expression_->grows = true;
  addButton_ = entry->add(ui::button("등록", action(&PersonalAssistPanel::add)));

  management_ = column->add(ui::stack(ui::Axis::vertical, 10, ui::Alignment::leading));
  management_->hidden = true;
  enabled_ = management_->add(
      ui::checkBox("추천 사용 · 복사 선택을 순위에 반영", false, action(&PersonalAssistPanel::toggle)));
  Node* manage = management_->add(ui::stack(ui::Axis::horizontal, 8));
  deleteButton_ = manage->add(ui::button("삭제", action(&PersonalAssistPanel::deleteItem)));
  undoButton_ = manage->add(ui::button("최근 순위 기억 되돌리기", action(&PersonalAssistPanel::undo)));
  clearButton_ = manage->add(ui::button("전체 삭제", action(&PersonalAssistPanel::clear)));
  retryButton_ = manage->add(ui::button("다시 불러오기", action(&PersonalAssistPanel::reload)));

  column
      ->add(secondaryNote(
          "‘커서에 넣기’는 선택한 표현 전체를 원래 위치에 넣습니다. 입력 칸이 바뀌면 복사를 사용하세요. "
          "Tab 완성은 사전 설정에서 켤 수 있습니다. 입력 내용은 자동 수집하지 않으며, 저장한 표현은 "
          "평문입니다."))
      ->fill = true;

  // Copies the visible texts, so it has to come after the buttons and check boxes are made.
  for (Node* control : {insertButton_, copyButton_, manageButton_, enabled_, deleteButton_, undoButton_,
                        clearButton_, retryButton_, addButton_})
    control->label = control->text;
  window_ = std::move(window);
  ui::center(*window_);
}

// The pointer leads into items_ and is valid until that list changes; callers that go on to run
// other code copy the item first. Null means no selection or a row beyond the list.
const AssistItem* PersonalAssistPanel::selectedItem() const {
  int row = ui::selectedRow(*table_);
  return row >= 0 && static_cast<std::size_t>(row) < items_.size() ? &items_[static_cast<std::size_t>(row)]
                                                                   : nullptr;
}

// Derives the state of the controls from busy_, the selection, undoID_ and insertText_, and must
// run again after a change to one of them.
void PersonalAssistPanel::controls() {
  bool selected = selectedItem() != nullptr;
  copyButton_->enabled = selected && !busy_;
  deleteButton_->enabled = copyButton_->enabled;
  insertButton_->enabled = copyButton_->enabled && insertText_ != nullptr;
  // Return belongs to one button at a time: inserting while an insertion is available, copying
  // otherwise. useItem makes the same choice for Return in the search field.
  insertButton_->button().keyEquivalent = insertText_ ? ui::Key::return_ : ui::Key::none;
  copyButton_->button().keyEquivalent = insertText_ ? ui::Key::none : ui::Key::return_;
  undoButton_->enabled = !busy_ && !undoID_.empty();
  // Locking the new-expression field during a request also means that the text handle clears after
  // "add" is the text that was sent.
  for (Node* control : {enabled_, clearButton_, retryButton_, addButton_, expression_})
    control->enabled = !busy_;
}

void PersonalAssistPanel::send(std::string command, json::Value fields, bool read, std::string message) {
  // A request made while another runs is dropped, not queued. Only reload remembers that it was
  // asked, through refreshPending_.
  if (busy_)
    return;
  // Kept with the request so that handle can tell whether the search changed while it was under
  // way.
  int sentRevision = revision_;
  busy_ = true;
  controls();
  status_->text = std::string(kLoading);
  std::weak_ptr<PersonalAssistPanel> weak = weak_from_this();
  service_->send(
      command, std::move(fields),
      [weak, command, read, message = std::move(message), sentRevision](const AssistResult& result) {
        if (std::shared_ptr<PersonalAssistPanel> self = weak.lock())
          self->handle(command, read, message, sentRevision, result);
      });
}

void PersonalAssistPanel::fail(std::string status) {
  // After a failure the list and the undo id may no longer match what is stored, so neither is
  // left to act on. The check box returns to the last value the service reported, undoing a click
  // that was not saved.
  items_.clear();
  undoID_.clear();
  status_->text = std::move(status);
  enabled_->check().on = savedEnabled_;
}

void PersonalAssistPanel::handle(const std::string& command,
                                 bool read,
                                 const std::string& message,
                                 int sentRevision,
                                 const AssistResult& result) {
  // Cleared first, since the reload at the end of this method would otherwise only set
  // refreshPending_.
  busy_ = false;
  const AssistReply* reply = std::get_if<AssistReply>(&result);
  if (reply == nullptr) {
    fail(PersonalAssistClient::message("connection_failed"));
  } else if (!reply->ok) {
    fail((command == "copied" ? "복사는 완료됐지만 순위를 저장하지 못했습니다. " : "") +
         PersonalAssistClient::message(reply->error));
  } else {
    savedEnabled_ = reply->enabled;
    enabled_->check().on = reply->enabled;
    // Only changes replace the undo id and the notice, so a "list" in between does not take away
    // the chance to undo.
    if (!read) {
      undoID_ = reply->undo_id;
      notice_ = message;
      if (command == "add")
        expression_->text.clear();
    }
    // A change made during a search is not displayed from its own reply. An "add" while "안녕" is in
    // the field sets refreshPending_, and the "list" that follows shows the rows, with the saved
    // message from notice_ at the head of its status.
    if (sentRevision == revision_ &&
        (platform::characters::trimSpaces(search_->text).empty() || command == "list")) {
      items_ = arranged(reply->items, platform::characters::trimWhitespace(search_->text));
      if (command != "list") {
        status_->text = message;
      } else {
        std::string status =
            items_.empty() ? "일치하는 표현이 없습니다. 자주 쓰는 문장을 아래에서 등록하세요."
                           : std::to_string(items_.size()) + "개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용";
        if (!notice_.empty())
          status = notice_ + " " + status;
        notice_.clear();
        status_->text = std::move(status);
      }
    } else {
      refreshPending_ = true;
    }
  }
  ui::reloadData(*table_);
  // The first row is selected after every reply with items, so Return works without an arrow key.
  // controls comes afterwards because it reads this selection.
  table_->table().selected.clear();
  if (!items_.empty())
    table_->table().selected = {0};
  controls();
  // The flag is cleared before the new request, which carries the current revision, so this ends
  // once the search stops changing. A failure alone sets neither condition and is not retried.
  if (refreshPending_ || revision_ != sentRevision) {
    refreshPending_ = false;
    reload();
  }
}

void PersonalAssistPanel::reload() {
  if (busy_) {
    // One flag stands for any number of calls: handle sends a single "list" once the running
    // request is done.
    refreshPending_ = true;
    return;
  }
  send("list", json::Value::object(), true, {});
}

void PersonalAssistPanel::searchTextChanged() {
  // Marks a request under way as outdated. Emptying the list at once also keeps Return from using
  // a row of the previous search during the delay.
  ++revision_;
  items_.clear();
  ui::reloadData(*table_);
  controls();
  // Each edit restarts the delay, so quick typing leads to one reload after the last key.
  debounce_.cancel();
  debounce_ = platform::mainQueue().after(searchDelay, action(&PersonalAssistPanel::reload));
}

bool PersonalAssistPanel::searchCommand(ui::Key key) {
  if (key == ui::Key::return_) {
    useItem();
    return true;
  }
  if (key != ui::Key::up && key != ui::Key::down)
    return false;
  int count = static_cast<int>(items_.size());
  // The arrow keys count as handled even with no rows; other keys return false and stay with the
  // field.
  if (count == 0)
    return true;
  int row = ui::selectedRow(*table_);
  // Without a valid selection either arrow picks the first row. Otherwise the step stops at the
  // ends: of three rows, down from row 2 stays at 2 and up from row 0 stays at 0.
  if (row < 0 || row >= count)
    row = 0;
  else
    row = std::clamp(row + (key == ui::Key::down ? 1 : -1), 0, count - 1);
  ui::selectRows(*table_, {row});
  ui::scrollRowToVisible(*table_, row);
  return true;
}

void PersonalAssistPanel::useItem() {
  if (insertText_)
    insertItem();
  else
    copyItem();
}

void PersonalAssistPanel::insertItem() {
  const AssistItem* item = selectedItem();
  if (busy_ || item == nullptr || !insertText_)
    return;
  // Copied because the callback and send run before the item is last used, and the pointer would
  // not survive a change to items_.
  AssistItem chosen = *item;
  // An insertion serves once. It is taken out before the call, so a second Return cannot insert
  // twice, and it is spent even if the call fails; controls then gives Return to copying until
  // show supplies another.
  InsertText insertion = std::move(insertText_);
  insertText_ = nullptr;
  controls();
  if (!insertion(chosen.text)) {
    status_->text = "입력 칸이나 커서가 바뀌어 넣지 않았습니다. 복사해서 원하는 곳에 붙여넣으세요.";
    return;
  }
  status_->text = std::string(kInserted);
  // send replaces the status with the loading text, so the message goes along and handle displays
  // it again. With recommendations off nothing is sent, and the status set above stays.
  if (enabled_->check().on)
    send("copied", {{"entry_id", chosen.id}}, false, std::string(kInserted));
}

void PersonalAssistPanel::copyItem() {
  const AssistItem* item = selectedItem();
  if (busy_ || item == nullptr)
    return;
  AssistItem chosen = *item;
  // The copy comes before the request, so a failed copy does not count towards the order of the
  // rows.
  if (!copyText_(chosen.text)) {
    status_->text = "클립보드에 복사하지 못했습니다. 순위는 바꾸지 않았습니다.";
    return;
  }
  if (enabled_->check().on)
    send("copied", {{"entry_id", chosen.id}}, false, "복사했습니다. 선택을 순위에 반영했습니다.");
  else
    status_->text = "복사했습니다. 추천이 꺼져 있어 순위는 바꾸지 않았습니다.";
}

void PersonalAssistPanel::add() {
  // The field keeps its text until handle sees a successful reply, so a refused expression can be
  // corrected and sent again.
  send("add", {{"text", expression_->text}}, false, "표현을 저장했습니다.");
}

void PersonalAssistPanel::deleteItem() {
  if (const AssistItem* item = selectedItem())
    send("delete", {{"entry_id", item->id}}, false, "표현을 삭제했습니다.");
}

void PersonalAssistPanel::undo() {
  send("undo", {{"undo_id", undoID_}}, false,
       "최근 순위 기억을 복원했습니다. 문서와 클립보드는 바꾸지 않았습니다.");
}

void PersonalAssistPanel::toggle() {
  // The check box already holds the new value here. handle then sets it from the reply, or fail
  // puts the saved one back.
  send("set_enabled", {{"enabled", enabled_->check().on}}, false, "추천 설정을 저장했습니다.");
}

void PersonalAssistPanel::toggleManagement() {
  management_->hidden = !manageButton_->check().on;
}

void PersonalAssistPanel::clear() {
  std::weak_ptr<PersonalAssistPanel> weak = weak_from_this();
  ui::present(*window_,
              ui::alert("모든 표현과 순위 기억을 삭제할까요?", {}, {"취소", "전체 삭제"}, [weak](int button) {
                std::shared_ptr<PersonalAssistPanel> self = weak.lock();
                // Buttons are numbered in the order given above: 0 cancels and 1 deletes
                // everything.
                if (self && button == 1)
                  self->send("clear", json::Value::object(), false, "모든 표현을 삭제했습니다.");
              }));
}

void PersonalAssistPanel::windowWillClose() {
  // Resetting currentPanel may release the last other reference; this one keeps the object alive
  // until standalone_ has been read.
  std::shared_ptr<PersonalAssistPanel> keep = shared_from_this();
  debounce_.cancel();
  service_->close();
  // A panel made directly through make is not the current one, and closing it must not release the
  // panel that is.
  if (currentPanel().get() == this)
    currentPanel().reset();
  if (standalone_)
    platform::application().terminate();
}

}  // namespace gareum::app
