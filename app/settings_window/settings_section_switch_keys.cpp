// The switch-key page: the switching style, the ways of switching and their safeguards, and the
// warnings about system settings that take the keys away.
#include "settings_window/settings_sections.h"

namespace gareum::app {

namespace {

// Each lone-tap switch of the advanced group with its key.
struct TapSwitch {
  // A view is enough because the titles are string literals; a title built at run time would need
  // an owner that outlives the table.
  std::string_view title;
  TapKey key;
};
// Table order is row order on the page. The fn key isn't listed because its row carries an info
// note and is built separately.
constexpr TapSwitch kTapSwitches[] = {
    {"왼쪽 Shift 단독 탭으로도 전환", TapKey::leftShift},
    {"오른쪽 Shift 단독 탭으로도 전환", TapKey::rightShift},
    {"오른쪽 ⌥ 단독 탭으로도 전환", TapKey::rightOption},
    {"오른쪽 ⌃ 단독 탭으로도 전환", TapKey::rightControl},
};

// The identifier is built from the raw value, so renumbering the keys would change the identifiers
// of their rows.
std::string tapIdentifier(TapKey key) {
  return "tap-" + std::to_string(key.rawValue());
}

// The modifiers as their symbols, then the key code.
std::string describe(const std::optional<KeyBinding>& binding) {
  // An empty binding means that no key is assigned, which is different from a key without
  // modifiers.
  if (!binding)
    return "없음";
  // The tests run in a fixed order, so the symbols always appear as ⌃⌥⇧⌘. Control and command with
  // key code 49 give "⌃⌘키 49"; without modifiers the result is "키 49".
  std::string text;
  if (binding->modifiers & KeyBinding::control)
    text += "⌃";
  if (binding->modifiers & KeyBinding::option)
    text += "⌥";
  if (binding->modifiers & KeyBinding::shift)
    text += "⇧";
  if (binding->modifiers & KeyBinding::command)
    text += "⌘";
  return text + "키 " + std::to_string(binding->keyCode);
}

}  // namespace

// An empty recorder is replaced by shortcutRow, so body can call recorder_ without checking it
// first.
SwitchKeysSection::SwitchKeysSection(SettingsModel& model, bool setup, KeyRecorder recorder)
    : model_(model), setup_(setup), recorder_(recorder ? std::move(recorder) : KeyRecorder(shortcutRow)) {}

std::unique_ptr<ui::Node> SwitchKeysSection::shortcutRow(Command command,
                                                         std::string title,
                                                         SettingsModel& model) {
  auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
  // The switch section's own recorder type hides the row type's name here.
  row->identifier = app::KeyRecorder::identifier(command);
  auto name = ui::label(std::move(title));
  name->grows = true;
  row->add(std::move(name));
  row->add(ui::label(describe(model.binding(command)), ui::Font{}, ui::Colour::secondary));
  row->add(ui::button("지우기", [&model, command] {
    // Clearing stores an empty optional and keeps the entry, so contains still reports the command
    // and the advanced group counts it as changed. Erasing the entry would lose that difference
    // between cleared and never set. The inner lambda refers to the outer one's command, so modify
    // has to run it before returning.
    model.bindings.modify([&](Settings::Bindings& bindings) { bindings[command] = std::nullopt; });
  }));
  return row;
}

// Builds the page from the top down: recommendations, style, switch keys with their warnings, then
// the advanced group. Settings and system state are read while building, so warnings and
// conditional rows reflect that moment. Handlers capture the model or the input side by reference,
// and both must outlive the form.
std::unique_ptr<ui::Node> SwitchKeysSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  InputSide& input = model.neighbours().input;
  auto form = ui::form();
  // The first-run setup uses this same page, only without the recommendations.
  if (!setup_)
    form->add(RecommendationSection{model}.body(context));

  auto style = ui::section("입력 방식");
  // The choices come from allCases, so a new style appears in the picker by itself. The caption
  // under it only separates automatic from everything else and would describe a new style as
  // manual switching.
  std::vector<std::pair<std::string, InputStyle>> styles;
  for (InputStyle each : InputStyle::allCases())
    styles.emplace_back(std::string(each.title()), each);
  style->add(choiceRow<InputStyle>(Name{"입력 방식", std::nullopt,
                                        "자동 한/영 판별: 단어마다 판별하고 전환 키는 지금 단어 하나만 반대 "
                                        "언어로 바꿉니다(기본). 한 번 더 누르면 "
                                        "원래대로, 조합 중인 단어가 없으면 다음 단어를 예약합니다. 수동 "
                                        "한/영 전환: 자동 판별 없이 고른 언어가 다음 "
                                        "전환 키까지 유지됩니다."}
                                       .body(context),
                                   "style", styles, model.style.binding()));
  style->add(Caption{
      model.style.get() == InputStyle::automatic
          ? "단어마다 한글·영어를 자동으로 고릅니다. 전환 키는 지금 쓰는 단어 하나만 바꿉니다."
          : "기존 입력기(macOS 기본 한국어 입력기 등)처럼 전환 키를 누를 때만 한글과 영어를 바꿉니다."}
                 .body());
  form->add(std::move(style));

  auto keys = ui::section("한/영 전환 키");
  // Holds just a reference to the input side, so it can be copied into both warnings below.
  auto openKeyboard = [&input] { input.openSystemSettings(InputSide::keyboardPane); };
  keys->add(toggleRow(Name{"⇧Space", "Shift를 누른 뒤 다른 키 없이 Space", std::nullopt}.body(context),
                      "shiftSpace", model.shiftSpace.binding()));
  // Both halves are needed: a system shortcut on the same key matters only while the user has this
  // way of switching on. Turning the toggle off drops the warning at the next build, even if the
  // system shortcut stays.
  if (model.shiftSpace.get() && model.system.get().shiftSpaceTaken)
    keys->add(Warning{
        "macOS 단축키 ‘입력 메뉴에서 이전/다음 소스 선택’이 ⇧Space라 이 키가 가름까지 오지 않습니다. 시스템 "
        "설정 > 키보드 > 키보드 단축키 > 입력 소스에서 바꾸거나 끄세요.",
        "키보드 설정 열기", openKeyboard}
                  .body());
  keys->add(toggleRow(
      Name{"Caps Lock", "짧게 누르면 전환 · 길게 누르거나 Shift+Caps Lock은 대문자 고정",
           "입력 모니터링 권한이 없어도 짧게 눌러 전환하고 Shift+Caps Lock으로 대문자를 고정합니다. 길게 "
           "눌러 대문자를 고정하려면 권한이 필요합니다. 가름은 Caps Lock만 읽고 다른 키는 기록하지 "
           "않습니다."}
          .body(context),
      "capsLock", model.capsLock.binding()));
  // Same pattern as for ⇧Space: the system option is reported only while Caps Lock switching is
  // on.
  if (model.capsLock.get() && model.system.get().capsLockSwitchesABC)
    keys->add(Warning{
        "macOS의 ‘Caps Lock 키로 ABC 입력 소스 전환’이 켜져 있습니다. 시스템 설정 > 키보드 > 입력 소스 > "
        "편집…에서 끄세요.",
        "키보드 설정 열기", openKeyboard}
                  .body());
  // Missing monitoring affects only the long press, as a short tap works without it, so this is a
  // plain row with a caption and not a warning.
  if (model.capsLock.get() && !model.capsMonitored.get()) {
    auto row = ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center);
    row->identifier = "caps-permission";
    auto caption = Caption{"길게 눌러 대문자를 고정하려면 입력 모니터링 권한이 필요합니다."}.body();
    caption->grows = true;
    row->add(std::move(caption));
    // The request button appears only while the access state is unknown. In any other state
    // without monitoring, the settings button is the one way offered.
    if (model.capsAccess.get() == InputSide::CapsAccess::unknown)
      row->add(ui::button("권한 요청", [&model, &input] {
        // The request goes first so that the refresh after it can pick up a changed access state.
        input.requestCapsAccess();
        model.refresh();
      }));
    row->add(ui::button("설정 열기", [&input] { input.openSystemSettings(InputSide::inputMonitoringPane); }));
    keys->add(std::move(row));
  }
  keys->add(toggleRow(Name{"오른쪽 ⌘", "혼자 짧게 눌렀다 떼기", std::nullopt}.body(context), "rightCommand",
                      model.rightCommand.binding()));
  form->add(std::move(keys));

  // Read once, because the changed marker and the auto-lock row below must follow the same style.
  const bool automatic = model.style.get() == InputStyle::automatic;
  Advanced advanced;
  // autoLock counts only in the automatic style, since its row is hidden otherwise: in manual
  // style, a switched-off autoLock doesn't mark the group as changed. extraTaps is a single
  // condition, so two extra keys weigh the same as one.
  advanced.changed = count(automatic && !model.autoLock.get(), !model.lockSource.get(),
                           !model.extraTaps.get().empty(), model.bindings.get().contains(Command::switchKey));
  if (automatic)
    advanced.content.push_back(toggleRow(
        Name{"자동 모드 유지 (권장)", "한글·영문 고정은 다음 전환 키·다른 앱에서 자동 판별로 돌아갑니다",
             "메뉴·Esc(vi)·앱 프로필로 한글·영문 고정이 되어도 다음 전환 키나 다른 앱으로 가면 자동 판별로 "
             "돌아오고, "
             "고정 모드를 저장하지 않습니다. 끄면 고정 모드가 남아 자동 판별이 풀린 채로 이어질 수 있습니다."}
            .body(context),
        "autoLock", model.autoLock.binding()));
  advanced.content.push_back(toggleRow(Name{"입력 소스 잠금 (권장)", "ABC 등으로 바뀌면 가름으로 되돌립니다",
                                            "앱·Caps Lock·단축키가 입력 소스를 ABC 같은 자판으로 바꾸면 "
                                            "가름으로 되돌립니다. 암호 칸과 다른 언어 "
                                            "입력기(일본어 등)는 그대로 둡니다."}
                                           .body(context),
                                       "lockSource", model.lockSource.binding()));
  // Each key supplies both the row's identifier and its binding, so adding a table entry is enough
  // to get a working row.
  for (const TapSwitch& tap : kTapSwitches)
    advanced.content.push_back(
        toggleRow(ui::label(std::string(tap.title)), tapIdentifier(tap.key), model.tap(tap.key)));
  // Uses the same identifier and binding scheme as the loop above, and differs only in its info
  // note on timing and the system's 🌐 setting.
  advanced.content.push_back(
      toggleRow(Name{"🌐(fn) 단독 탭으로도 전환", std::nullopt,
                     "탭은 0.3초 안에 다른 키 없이 눌렀다 뗄 때만 전환합니다. 빠른 대문자 입력과 겹칠 수 "
                     "있어 기본은 끔입니다. 🌐 "
                     "키는 시스템 설정 > 키보드의 ‘🌐 키를 눌러’가 ‘아무것도 안 함’일 때 쓰세요."}
                    .body(context),
                tapIdentifier(TapKey::function), model.tap(TapKey::function)));
  // Goes through the recorder chosen in the constructor, so this row is either the supplied
  // recorder or the plain show-and-clear row.
  advanced.content.push_back(recorder_(Command::switchKey, "사용자 지정 전환 키", model));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
