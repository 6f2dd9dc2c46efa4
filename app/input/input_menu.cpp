// The input menu: its rows from the settings, the engine and the core; the Korean tools group and its
// pop-up; the JSON picture; the actions, the clipboard tools, the expressions panel's guarded insertion
// and the writing review's guarded target.
#include "input/input_menu.h"

#include "input/input_controller.h"

#include <nlohmann/json.hpp>

#include "framework/olgae.h"
#include "input/hangul_tool.h"
#include "input/input_core_support.h"
#include "input/input_sources.h"
#include "platform/pasteboard.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;
using platform::MenuItem;

namespace {

// Turns the settings, the engine's mode and the core's state into menu rows whose clicks come back
// as selector strings. item() ties a row to perform(), which looks the selector up in the table of
// actions() and calls the handler found there with a client fetched at that moment, so the names
// used by the rows and by the table must agree. Rows are a snapshot: menu() builds them anew on
// each call, and handlers that depend on a setting read it again at the click. An InputMenu must
// be owned by a shared_ptr, because its rows and deferred work hold it through shared_from_this.
constexpr std::size_t kKeptCharacters = 16;

// The user's own binding wins over `fallback`, which names a key that works without a binding.
// With no binding, Command::undoCompletion gives its title, two spaces and "⇧Tab"; with neither,
// the title stays bare.
std::string withBinding(std::string title, Command command, std::string_view fallback = "") {
  std::optional<KeyBinding> binding = Settings::binding(command);
  if (binding)
    return title + "  " + binding->label();
  return fallback.empty() ? title : title + "  " + std::string(fallback);
}

MenuItem::State state(bool on) {
  return on ? MenuItem::State::on : MenuItem::State::off;
}

// The clipboard's plain text through a change; the clipboard is replaced only when the text changed
// or `always`.
void changeClipboard(const std::function<std::string(const std::string&)>& change, bool always) {
  platform::Pasteboard& board = platform::generalPasteboard();
  std::optional<std::string> text = board.string();
  // A clipboard without text, for example one holding only an image, is left as it is, even with
  // `always`.
  if (!text || text->empty())
    return;
  std::string changed = change(*text);
  // Writing clears the clipboard first, so an unchanged text returns here and whatever else lies
  // beside the plain text survives.
  if (!always && changed == *text)
    return;
  board.clearContents();
  board.setString(changed);
}

// A Korean text tool as a clipboard change.
std::function<std::string(const std::string&)> toolChange(HangulTool tool, Engine& engine) {
  // The tool is copied but the engine is held by reference, so the returned function must not
  // outlive the engine. The clipboard actions call it before they return.
  return [tool, &engine](const std::string& text) { return tool.apply(text, engine); };
}

// Walks the menu depth first and yields one JSON object for each entry. It takes the owner because
// the tools group is not a submenu and its rows have to be made on the spot.
nlohmann::json picture(const platform::Menu& menu, InputMenu& owner) {
  nlohmann::json items = nlohmann::json::array();
  for (const std::shared_ptr<MenuItem>& entry : menu.items()) {
    if (entry->isSeparator()) {
      items.push_back({{"separator", true}});
      continue;
    }
    nlohmann::json item = {
        {"title", entry->title}, {"on", entry->state == MenuItem::State::on}, {"enabled", entry->enabled}};
    if (entry->submenu)
      item["submenu"] = picture(*entry->submenu, owner);
    auto* own = dynamic_cast<const InputMenuItem*>(entry.get());
    // The group opens as a separate pop-up at the click, so its row carries no submenu to walk.
    // Its rows are generated here and nested under "group". The recursion ends there, since none
    // of the group's rows has the selector "showGroup:".
    if (own && own->selector == "showGroup:" && own->tag == static_cast<int>(InputMenu::Group::tools)) {
      platform::Menu group;
      for (std::shared_ptr<MenuItem>& tool : owner.items(InputMenu::Group::tools))
        group.addItem(std::move(tool));
      item["group"] = picture(group, owner);
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

// The base class gets no action here; item() sets it afterwards, because the action needs the
// finished object's address.
InputMenuItem::InputMenuItem(std::string title, std::string selector, int tag)
    : platform::MenuItem(std::move(title), nullptr, ""), selector(std::move(selector)), tag(tag) {}

// The services are held by value, so functions the shell replaces later do not reach a menu that
// already exists.
InputMenu::InputMenu(std::shared_ptr<InputCore> core, MenuServices services, std::function<Client()> client)
    : core_(std::move(core)), services_(std::move(services)), client_(std::move(client)) {}

// Without a bundle identifier there is nothing to key the per-application rows on, so the result
// is none and build() leaves those rows out.
std::optional<InputMenu::App> InputMenu::appOf(const Client& client, InputCore& core) {
  if (!client)
    return std::nullopt;
  std::string bundle = client->bundleIdentifier();
  if (bundle.empty())
    return std::nullopt;
  return App{InputSources::appName(bundle), core.isExcluded(client), bundle};
}

std::string InputMenu::modeName(InputMode mode) {
  // No default label, so a compiler that checks enum switches can warn when a mode is added. auto_
  // leaves the switch and gets the last name.
  switch (mode) {
    case InputMode::korean:
      return "한글 고정";
    case InputMode::english:
      return "영문 고정";
    case InputMode::auto_:
      break;
  }
  return "자동 판별";
}

std::shared_ptr<InputMenuItem> InputMenu::item(std::string title, std::string selector, int tag) {
  auto made = std::make_shared<InputMenuItem>(std::move(title), std::move(selector), tag);
  // The items keep their menu's actions alive as long as the system holds the menu.
  std::shared_ptr<InputMenu> self = shared_from_this();
  // A raw pointer, because the action is stored inside the very item it points to. A shared_ptr
  // here would make the item own itself and never be freed.
  InputMenuItem* sender = made.get();
  made->action = [self, sender] { self->perform(sender->selector, sender); };
  return made;
}

std::shared_ptr<platform::Menu> InputMenu::build(const std::optional<App>& app) {
  auto menu = std::make_shared<platform::Menu>();
  // Sets the state before handing the entry over, since the pointer is moved into the menu and is
  // empty afterwards. Separators pass through here too, with the default values.
  auto add = [&](std::shared_ptr<MenuItem> entry, bool on = false, bool enabled = true) {
    entry->state = state(on);
    entry->enabled = enabled;
    menu->addItem(std::move(entry));
  };
  Engine& engine = core_->engine;
  const InputStyle style = InputStyle::current();
  const InputMode mode = engine.mode();

  std::string automatic(InputStyle(InputStyle::automatic).title());
  // The title tells when automatic style is currently pinned to one language. In the automatic
  // mode it gets no suffix.
  if (style == InputStyle::automatic && mode == InputMode::korean)
    automatic += " · 지금 한글 고정";
  else if (style == InputStyle::automatic && mode == InputMode::english)
    automatic += " · 지금 영문 고정";
  add(item(automatic, "modeAuto:"), style == InputStyle::automatic);
  // Manual style has two faces only: English, or Korean for every other mode, auto_ included.
  std::string manual(InputStyle(InputStyle::manual).title());
  if (style == InputStyle::manual)
    manual += mode == InputMode::english ? " · 영문" : " · 한글";
  add(item(manual, "modeManual:"), style == InputStyle::manual);
  // The row exists only while input is paused, so it offers just the way out and carries a check
  // mark. Its handler still reads the paused state again at the click.
  if (engine.paused())
    add(item(withBinding("일시정지 풀기 (지금 그대로 입력 중)", Command::pause), "togglePause:"), true);
  if (app)
    add(item(app->name + "에서 끄기", "toggleExclusion:"), app->excluded);
  add(MenuItem::separator());

  add(item("한글 도구…", "showGroup:", static_cast<int>(Group::tools)));
  if (Settings::aiEnabled())
    add(item("AI로 다듬기 (선택한 글)…", "aiRewrite:"));
  add(item("내 표현…", "showPersonalExpressions:"));
  add(item("학습 통계…", "showLearningStatistics:"));
  add(item("Tab 완성 (내 표현)", "toggleTabCompletion:"), Settings::tabCompletion());
  // Three cases for the front application. One excluded by the rules gets a disabled row pointing
  // to the expressions panel. A halted one keeps its row, unchecked and with a suffix saying so.
  // Otherwise the check mark follows the application list. Listed and halted therefore shows as
  // off, and a click asks to turn it on.
  if (Settings::tabCompletion() && app && !app->bundleID.empty()) {
    if (CompletionRules::excluded(app->bundleID)) {
      add(item(app->name + ": Tab 완성 없음 (터미널·코드·원격) — 내 표현…으로", "noop:"), false, false);
    } else {
      bool halted = Settings::tabCompletionHalted().count(app->bundleID) > 0;
      bool allowed = listed(Settings::tabCompletionApps(), app->bundleID);
      add(item(app->name + "에서 Tab 완성" + (halted ? " · 멈춤 (다시 켜기)" : ""),
               "toggleTabCompletionApp:"),
          allowed && !halted);
    }
  }
  // This row appears only while a completion can be undone, whereas the typing undo below keeps
  // its place and is merely disabled.
  if (core_->canUndoCompletion())
    add(item(withBinding("이번 Tab 완성 되돌리기", Command::undoCompletion, "⇧Tab"), "undoCompletion:"));
  std::string undoTitle = core_->undoTypingLabel() + " 되돌리기  ";
  if (std::optional<KeyBinding> binding = Settings::binding(Command::undoTyping))
    undoTitle += binding->label();
  add(item(undoTitle, "undoTyping:"), false, core_->canUndoTyping());
  add(item(services_.keepAwakeTitle(), "toggleKeepAwake:"), services_.keepAwakeArmed());
  if (!core_->kept.empty()) {
    std::u16string kept = utf16(core_->kept);
    std::size_t count = characterCount(kept);
    // Only the title is shortened; `kept` is a converted copy, so the full text is what gets
    // reinserted. The limit counts characters, not UTF-16 units. With 20 characters, the last 4
    // are dropped and an ellipsis follows the first 16.
    if (count > kKeptCharacters)
      kept = dropLastCharacters(kept, count - kKeptCharacters) + u"…";
    add(item("보관한 입력 다시 넣기: " + utf8(kept), "reinsertKept:"));
  }
  add(MenuItem::separator());
  add(item("자동 교정…", "showCorrectionSettings:"));
  add(item("사전…", "showDictionarySettings:"));
  add(MenuItem::separator());
  add(item(std::string(Olgae::Text::settings), "showPreferences:"));
  add(item(Olgae::Text::about(services_.shortName()), "showAbout:"));
  // The error is fetched once and lives through the branch. An empty string means no row.
  if (std::string error = engine.storeError(); !error.empty())
    add(item("학습 파일 문제: " + error, "noop:"), false, false);
  return menu;
}

std::vector<std::shared_ptr<MenuItem>> InputMenu::items(Group) {
  std::vector<std::shared_ptr<MenuItem>> group;
  group.push_back(item(withBinding("선택한 글자 한↔영 바꾸기", Command::flip), "flipSelection:"));
  group.push_back(item(withBinding("최근 세 단어 한↔영 바꾸기", Command::recent), "flipRecent:"));
  group.push_back(MenuItem::separator());
  // The tools after the first one (the fix), tagged with their index among all tools.
  for (int tag = 1; tag < static_cast<int>(HangulTool::caseCount); ++tag)
    group.push_back(item("선택한 글: " + std::string(HangulTool::allCases()[tag].title()), "runTool:", tag));
  group.push_back(item("선택한 글: 맞춤법·띄어쓰기 비교…", "proofreadSelection:"));
  group.push_back(MenuItem::separator());
  group.push_back(item("클립보드: 맞춤법·띄어쓰기 고치기", "fixClipboard:"));
  group.push_back(item("클립보드: 풀어진 자모 합치기 (NFC)", "composeClipboard:"));
  group.push_back(item("클립보드: 한↔영 자판 바꾸기", "flipClipboard:"));
  group.push_back(MenuItem::separator());
  group.push_back(item("우리 사전 열기…", "openDictionary:"));
  // Fetching makes sense only with a subscription address set, so the row is left out without one.
  if (!Settings::dictionaryURL().empty())
    group.push_back(item("구독 사전 지금 받기", "fetchDictionary:"));
  // The last line is information only: the current status if there is one, else the summary of the
  // dictionary. It is disabled, and "noop:" gives it a handler that does nothing.
  std::string status = services_.dictionaryStatus();
  auto line = item(status.empty() ? services_.dictionarySummary() : status, "noop:");
  line->enabled = false;
  group.push_back(std::move(line));
  return group;
}

// Not const, because picturing the tools group makes fresh rows through items(). The library
// throws while dumping a string that is not valid UTF-8, as an application's name could be; the
// caller then gets an empty string.
std::string InputMenu::json(const platform::Menu& menu) {
  try {
    return picture(menu, *this).dump(2);
  } catch (const nlohmann::json::exception&) {
    return "";
  }
}

const InputMenu::Actions& InputMenu::actions() {
  using Sender = const MenuItem*;
  // Each action with its client (none: no document), the item chosen, the core and its engine.
  static const Actions table = {
      {"modeAuto:", [](InputMenu& menu, const Client& client,
                       Sender) { menu.services_.applyStyle(InputStyle::automatic, client); }},
      {"modeManual:", [](InputMenu& menu, const Client& client,
                         Sender) { menu.services_.applyStyle(InputStyle::manual, client); }},
      {"togglePause:", [](InputMenu& menu, const Client& client,
                          Sender) { menu.core_->setPaused(!menu.core_->engine.paused(), client); }},
      {"toggleExclusion:",
       [](InputMenu& menu, const Client& client, Sender) {
         if (client)
           menu.core_->toggleExclusion(client);
       }},
      {"showGroup:", [](InputMenu& menu, const Client&, Sender sender) { menu.showGroup(sender); }},
      {"aiRewrite:",
       [](InputMenu& menu, const Client& client, Sender) {
         // The setting may have been switched off after the menu was built, so it is checked
         // again; the click then leads to the settings tab where it can be turned on.
         if (!Settings::aiEnabled())
           menu.services_.showSettings("ai");
         else if (client)
           menu.openWriting(client, false);
       }},
      {"proofreadSelection:",
       [](InputMenu& menu, const Client& client, Sender) {
         if (client)
           menu.openWriting(client, true);
       }},
      {"showPersonalExpressions:",
       [](InputMenu& menu, const Client& client, Sender) { menu.showExpressions(client); }},
      {"showLearningStatistics:",
       [](InputMenu& menu, const Client& client, Sender) {
         // The word still being composed is committed to its document before the statistics window
         // opens.
         if (client)
           menu.core_->commitPending(client);
         menu.services_.showLearningStatistics();
       }},
      {"toggleTabCompletion:",
       [](InputMenu& menu, const Client&, Sender) {
         Settings::setTabCompletion(!Settings::tabCompletion());
         menu.services_.reloadSettings();
       }},
      {"toggleTabCompletionApp:",
       [](InputMenu& menu, const Client& client, Sender) {
         std::string bundle = client ? client->bundleIdentifier() : "";
         if (bundle.empty())
           return;
         // Same test as the row's check mark, made afresh. An application that is listed but
         // halted counts as off, so `!on` asks to turn completion on for it. One that is listed
         // and not halted is turned off.
         bool on =
             listed(Settings::tabCompletionApps(), bundle) && !Settings::tabCompletionHalted().count(bundle);
         Settings::setTabCompletion(!on, bundle);
         menu.services_.reloadSettings();
       }},
      {"undoCompletion:",
       [](InputMenu& menu, const Client& client, Sender) { menu.core_->undoCompletion(client); }},
      {"undoTyping:", [](InputMenu& menu, const Client& client, Sender) { menu.core_->undoTyping(client); }},
      {"toggleKeepAwake:", [](InputMenu& menu, const Client&, Sender) { menu.services_.toggleKeepAwake(); }},
      {"reinsertKept:",
       [](InputMenu& menu, const Client& client, Sender) {
         if (client)
           menu.core_->reinsertKept(client);
       }},
      {"showCorrectionSettings:",
       [](InputMenu& menu, const Client&, Sender) { menu.services_.showSettings("correction"); }},
      {"showDictionarySettings:",
       [](InputMenu& menu, const Client&, Sender) { menu.services_.showSettings("dictionary"); }},
      {"showPreferences:",
       [](InputMenu& menu, const Client&, Sender) { menu.services_.showSettings("switchKeys"); }},
      {"showAbout:", [](InputMenu& menu, const Client&, Sender) { menu.services_.showAbout(); }},
      {"flipSelection:",
       [](InputMenu& menu, const Client& client, Sender) {
         if (client)
           menu.services_.runCommand(Command::flip, client);
       }},
      {"flipRecent:",
       [](InputMenu& menu, const Client& client, Sender) {
         if (client)
           menu.services_.runCommand(Command::recent, client);
       }},
      {"runTool:",
       [](InputMenu& menu, const Client& client, Sender sender) {
         // The sender arrives as the base type, so the tag needs a checked cast; a null sender
         // also ends up as null here. Tag 0 is refused because the group offers no row for the
         // first tool.
         auto* own = dynamic_cast<const InputMenuItem*>(sender);
         if (own && own->tag >= 1 && own->tag < static_cast<int>(HangulTool::caseCount) && client)
           menu.services_.runTool(own->tag, client);
       }},
      {"fixClipboard:",
       [](InputMenu& menu, const Client&, Sender) {
         changeClipboard(toolChange(HangulTool::fix, menu.core_->engine), false);
       }},
      {"composeClipboard:",
       [](InputMenu& menu, const Client&, Sender) {
         changeClipboard(toolChange(HangulTool::compose, menu.core_->engine), false);
       }},
      {"flipClipboard:",
       [](InputMenu& menu, const Client&, Sender) {
         Engine& engine = menu.core_->engine;
         // Passes `always`, so the clipboard is rewritten even when flipping changes nothing,
         // unlike the two actions above. The lambda may hold the local reference because it is
         // called before this action returns.
         changeClipboard([&](const std::string& text) { return engine.flip(text); }, true);
       }},
      {"openDictionary:", [](InputMenu& menu, const Client&,
                             Sender) { menu.services_.openFile(menu.services_.openDictionary()); }},
      {"fetchDictionary:", [](InputMenu& menu, const Client&, Sender) { menu.services_.fetchDictionary(); }},
      {"noop:", [](InputMenu&, const Client&, Sender) {}},
  };
  return table;
}

// The client is asked for only once the selector is known, and at the click, not when the menu was
// built. It is null when there is no provider or the document has gone.
void InputMenu::perform(const std::string& selector, const MenuItem* sender) {
  auto action = actions().find(selector);
  if (action != actions().end())
    action->second(*this, client_ ? client_() : nullptr, sender);
}

void InputMenu::showGroup(const MenuItem* sender) {
  auto* own = dynamic_cast<const InputMenuItem*>(sender);
  if (!own || own->tag != static_cast<int>(Group::tools))
    return;
  auto popUp = std::make_shared<platform::Menu>();
  for (std::shared_ptr<MenuItem>& entry : items(Group::tools))
    popUp->addItem(std::move(entry));
  // The mouse position is read now, while the pointer is still at the click. The pop-up itself
  // waits for a later turn of the main queue, after this action has returned, and the captured
  // `self` keeps the services alive until then.
  platform::ScreenPoint at = services_.mouse();
  std::shared_ptr<InputMenu> self = shared_from_this();
  platform::mainQueue().async([self, popUp, at] { self->services_.popUp(popUp, at); });
}

void InputMenu::showExpressions(const Client& client) {
  // The order matters: the search text is taken before commitPending, which may change the state
  // it is read from, and the insertion is asked for only after the commit.
  std::optional<std::string> query = core_->completionQuery(client);
  if (client)
    core_->commitPending(client);
  const std::optional<std::int32_t> front = services_.frontProcess();
  std::function<bool(const std::string&)> insert = core_->expressionInsertion(client);
  // Stays empty when the core offers no insertion, which tells the panel that it cannot insert.
  // Wrapping an empty `insert` would hide that. As an example of the guard, a panel opened over
  // process 501 and used while process 777 is in front returns false without calling `insert`.
  std::function<bool(const std::string&)> guarded;
  if (insert) {
    std::shared_ptr<InputMenu> self = shared_from_this();
    guarded = [self, front, insert](const std::string& text) {
      // Only into the application that was in front when the panel opened.
      return self->services_.frontProcess() == front && insert(text);
    };
  }
  services_.showExpressions(query, guarded);
}

std::shared_ptr<platform::Menu> GareumInputController::menu() {
  std::shared_ptr<platform::Sender> sender = client();
  // Held weakly: once the client's connection is gone, the actions and the writing target have no
  // document.
  std::weak_ptr<platform::Sender> weak = sender;
  // Nothing else holds this InputMenu after the return; the actions of its rows keep it alive, and
  // it goes when the last of them does. It does not hold the menu in turn, so there is no
  // ownership cycle.
  auto actions =
      std::make_shared<InputMenu>(shell_->core, shell_->menuServices, [weak]() -> InputMenu::Client {
        std::shared_ptr<platform::Sender> current = weak.lock();
        return current ? IMKClient::make(current) : nullptr;
      });
  // The application's name and exclusion are fixed here for the rows, while the handlers look the
  // client up again at the click.
  return actions->build(InputMenu::appOf(IMKClient::make(sender), *shell_->core));
}

}  // namespace gareum::app
