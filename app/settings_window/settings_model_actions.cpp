// The settings model's actions on recommendations, shortcuts, lone taps, the personal dictionary and
// settings bundles. Every change of a dictionary file is preceded by a backup.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "platform/characters.h"
#include "platform/files.h"
#include "settings/portable_settings.h"
#include "settings/settings.h"
#include "settings_window/settings_model.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Counted in characters as characterCount sees them, not in bytes. putWord rejects only longer
// words, so 128 passes and 129 fails; its message spells out the same 128, so change both
// together.
constexpr std::size_t kLongestWord = 128;
// Larger than any bundle of learned words and settings the engine writes.
constexpr std::size_t kLargestBundle = 64u << 20;

// Appended to failure texts as well as successes: by the time a reset or restore reports,
// suspendSync has already turned sync off, and nothing in these actions turns it on again.
constexpr std::string_view kSyncOff = " · 동기화 꺼짐";
constexpr std::string_view kSyncWait = "동기화가 끝나면 이어서 바꿉니다…";

// Works on its own copy and compares whole strings exactly. Every repeat of a dropped entry goes,
// and the rest keep their order.
std::vector<std::string> without(std::vector<std::string> entries, const std::vector<std::string>& drop) {
  std::erase_if(entries, [&](const std::string& entry) {
    return std::find(drop.begin(), drop.end(), entry) != drop.end();
  });
  return entries;
}

std::string fileName(const std::filesystem::path& file) {
  return file.filename().string();
}

ui::FilePanel jsonPanel() {
  ui::FilePanel panel;
  panel.allowedTypes = {"json"};
  return panel;
}

using Chosen = std::optional<std::filesystem::path>;

// An answer reaches the model that asked only while it lives: a window shown again meanwhile has
// another.
template <class Answer, class Then>
std::function<void(Answer)> whileAlive(std::weak_ptr<SettingsModel*> weak, Then then) {
  // The weak pointer watches a shared cell that holds the model's address, hence the double
  // dereference. Locking it keeps the cell alive, not the model.
  return [weak = std::move(weak), then = std::move(then)](Answer answer) {
    if (std::shared_ptr<SettingsModel*> self = weak.lock())
      then(**self, std::move(answer));
  };
}

}  // namespace

const SettingsModel::PartSet& SettingsModel::learningPart() {
  static const PartSet parts = {"words.json"};
  return parts;
}

const SettingsModel::PartSet& SettingsModel::manualPart() {
  static const PartSet parts = {"keep.txt", "convert.txt", "dictionary.txt"};
  return parts;
}

// resetDictionary compares its argument with this set by content: a reset of exactly these parts
// runs without suspending sync.
const SettingsModel::PartSet& SettingsModel::usagePart() {
  static const PartSet parts = {"dictionary-usage.json"};
  return parts;
}

std::string SettingsModel::resetQuestion(std::string_view title) {
  // The Korean object particle depends on the last syllable: 를 after an open one, 을 after a final
  // consonant. So "단어" gives "단어를 초기화할까요?" and "사전" gives "사전을 초기화할까요?".
  return std::string(title) + (platform::characters::endsWithOpenSyllable(title) ? "를" : "을") +
         " 초기화할까요?";
}

std::string SettingsModel::exportName(double now) {
  using namespace std::chrono;
  // `now` is taken as seconds since 1970. The fraction is dropped and the day is counted in UTC,
  // so 86400.5 gives "gareum-1970-01-02.json".
  auto seconds = sys_seconds(duration_cast<std::chrono::seconds>(duration<double>(now)));
  year_month_day day{floor<days>(seconds)};
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return "gareum-" + std::string(date) + ".json";
}

void SettingsModel::applyRecommendation(Recommendation recommendation) {
  // Must come before the switch, whose branches read the value back from Settings so that the
  // model's field shows what is stored.
  recommendation.apply();
  switch (recommendation) {
    case Recommendation::autoLock:
      autoLock = Settings::autoLock();
      break;
    case Recommendation::lockSource:
      lockSource = Settings::lockSource();
      break;
    case Recommendation::escVi:
      escVi = Settings::escVi();
      break;
    case Recommendation::builtInProfiles:
      builtInProfiles = Settings::builtInProfiles();
      break;
    case Recommendation::keepAwakeStopOnKey:
      keepAwakeStopOnKey = Settings::keepAwakeStopOnKey();
      break;
  }
  status = "권장값으로 바꿨습니다: " + std::string(recommendation.title());
}

void SettingsModel::requestCapsAccess() {
  n_.input.requestCapsAccess();
  refresh();
}

std::optional<KeyBinding> SettingsModel::binding(Command command) const {
  // An entry in the map wins; only a command missing from it gets its default, so erasing an entry
  // brings the default back.
  auto entry = bindings.get().find(command);
  return entry != bindings.get().end() ? entry->second : command.defaultBinding();
}

Binding<bool> SettingsModel::tap(TapKey key) {
  std::uint16_t code = key.rawValue();
  // Both closures hold the bare model pointer, so the binding must not outlive the model. The key
  // is reduced to its raw code, the form in which the set stores it.
  return {[this, code] { return extraTaps.get().contains(code); },
          [this, code](bool on) {
            extraTaps.modify([&](std::set<std::uint16_t>& codes) {
              if (on)
                codes.insert(code);
              else
                codes.erase(code);
            });
          }};
}

std::string SettingsModel::saveLearning() {
  std::string failure;
  // The engine is saved on the serial queue so that this save cannot overlap one already queued
  // there. The call waits for the block, which is why capturing the local `failure` by reference
  // works. An empty string means success.
  n_.shell.saveQueue().sync([&] { failure = n_.shell.engine().save(); });
  return failure;
}

bool SettingsModel::backupDictionary() {
  // Learned words may still be only in the engine's memory, so they are written out first;
  // otherwise the backup would miss the latest ones. When that fails no backup is made, and
  // callers give up their change on false.
  if (std::string failure = saveLearning(); !failure.empty()) {
    status = "백업 중단: " + failure;
    return false;
  }
  DictionaryFiles::Outcome backup = n_.dictionary.backup();
  if (!backup.file) {
    status = "백업하지 못해 변경을 중단했습니다: " + backup.error;
    return false;
  }
  status = "백업했습니다: " + fileName(*backup.file);
  return true;
}

void SettingsModel::forget(const LearnedItem& item) {
  // Nothing later in this method sets the status, so after a successful removal the line naming
  // the backup stays on screen.
  if (!backupDictionary())
    return;
  Engine& engine = n_.shell.engine();
  engine.forgetWord(item.raw, item.keys);
  n_.shell.saveSoon();
  // Read from the engine's memory, so the list is already up to date while the file is still
  // waiting for the save.
  learned = engine.learnedWords();
}

void SettingsModel::saveLists() {
  if (!backupDictionary())
    return;
  Engine& engine = n_.shell.engine();
  std::vector<std::string> keep = engine.parseList(keepText.get());
  std::vector<std::string> convert = engine.parseList(convertText.get());
  // On failure the two text fields are left alone, so what the user typed can be saved again.
  if (!n_.lists.save(keep, convert, engine)) {
    status = "저장하지 못했습니다. 이전 파일과 백업을 보존했습니다.";
    return;
  }
  // save() normalises the entries, so the fields are filled again from the stored lists instead of
  // keeping the typed text.
  keepText = joinedKeep();
  convertText = joinedConvert();
  status = "예외 목록을 저장했습니다";
}

bool SettingsModel::saveWordLists(std::vector<std::string> keep,
                                  std::vector<std::string> convert,
                                  std::string_view success,
                                  std::string_view failure) {
  if (!n_.lists.save(keep, convert, n_.shell.engine())) {
    status = std::string(failure);
    return false;
  }
  // A failed reload of the learning file leaves its own status.
  if (reloadDictionary())
    status = std::string(success);
  // True means that both lists were written. A learning file that could not be reloaded shows only
  // in the status, not in this result.
  return true;
}

bool SettingsModel::putWord(std::string_view typed, bool korean, const std::optional<ManualWord>& replacing) {
  std::string word = platform::characters::trimWhitespace(typed);
  // All checks on the word run before the backup, so rejected input leaves neither a new backup
  // nor a changed list.
  if (word.empty() || platform::characters::containsWhitespace(word) || word.starts_with('#') ||
      platform::characters::characterCount(word) > kLongestWord) {
    status = "공백 없이 단어 하나를 넣으세요 (최대 128자).";
    return false;
  }
  Engine& engine = n_.shell.engine();
  // The engine's own parser has the last say: text that passed the checks above may still yield no
  // entry or several, and only exactly one is accepted.
  if (engine.parseList(word).size() != 1) {
    status = "단어 하나를 넣으세요.";
    return false;
  }
  if (!backupDictionary())
    return false;
  // Both lists are edited as copies and written by one save at the end. The replaced word leaves
  // the list it was in first, so an edit can also move a word from one list to the other.
  std::vector<std::string> keep = n_.lists.keep();
  std::vector<std::string> convert = n_.lists.convert();
  if (replacing)
    std::erase(replacing->korean ? convert : keep, replacing->word);
  // Entries that would collide with the new word, compared by the keys that type them.
  const std::string keys = engine.wordKeys(word);
  // If wordKeys gives "gks" for 한, registering 한 removes the keep entries "gks" and "GKS", since
  // the same keys cannot be both kept and converted.
  const std::string lowered = unicode::lower_str(keys);
  auto sameKeysIgnoringCase = [&](const std::string& entry) {
    return unicode::lower_str(engine.wordKeys(entry)) == lowered;
  };
  std::erase_if(keep, sameKeysIgnoringCase);
  // Between Korean words case matters, because Shift can type another letter: on the two-set
  // layout 가 is "rk" and 까 is "Rk", and both may stay registered. A kept word instead removes
  // convert entries whatever their case. Dropping equal keys before the push also means that
  // registering a word twice leaves one entry.
  if (korean)
    std::erase_if(convert, [&](const std::string& entry) { return engine.wordKeys(entry) == keys; });
  else
    std::erase_if(convert, sameKeysIgnoringCase);
  (korean ? convert : keep).push_back(word);
  return saveWordLists(std::move(keep), std::move(convert),
                       "직접 등록했습니다: " + word + " · 다음 입력부터 적용",
                       "저장하지 못했습니다. 백업을 보존했습니다.");
}

void SettingsModel::removeWord(const ManualWord& word) {
  if (!backupDictionary())
    return;
  std::vector<std::string> keep = n_.lists.keep();
  std::vector<std::string> convert = n_.lists.convert();
  // Only the list the word belongs to is touched; an equal entry in the other one stays.
  std::erase(word.korean ? convert : keep, word.word);
  saveWordLists(std::move(keep), std::move(convert),
                "등록을 삭제했습니다. 이전 내용은 백업에서 복원할 수 있습니다.",
                "삭제하지 못했습니다. 백업을 보존했습니다.");
}

bool SettingsModel::reloadDictionary() {
  Engine& engine = n_.shell.engine();
  std::string failure;
  // The reload runs on the save queue so that it cannot read the learning file in the middle of a
  // queued save.
  n_.shell.saveQueue().sync([&] { failure = engine.reloadLearning(); });
  n_.lists.load(engine);
  n_.userDictionary.load(engine);
  n_.dictionary.reloadUsage();
  keepText = joinedKeep();
  convertText = joinedConvert();
  learned = engine.learnedWords();
  objectWillChange.fire();
  // Checked last on purpose: the lists, the user dictionary and the usage counts are reloaded and
  // shown even when the learning file could not be read. Callers must not overwrite the status
  // after false.
  if (!failure.empty()) {
    status = "학습 기록을 다시 읽지 못했습니다: " + failure;
    return false;
  }
  return true;
}

void SettingsModel::suspendSync(std::function<void(SettingsModel&)> then) {
  // Tells whether the callback ran inside the call below. It is shared because the callback may
  // also run after this method has returned. Without the check, the waiting message would replace
  // the status `then` had just set. If the model is gone by then, sync is off but the change is
  // dropped.
  auto went = std::make_shared<bool>(false);
  n_.sync.suspendForDictionaryChange([weak = weak(), then = std::move(then), went] {
    *went = true;
    if (std::shared_ptr<SettingsModel*> self = weak.lock()) {
      (*self)->syncEnabled = false;
      then(**self);
    }
  });
  if (!*went)  // a pass is still running: the change goes on when it ends, typing meanwhile
    status = std::string(kSyncWait);
}

void SettingsModel::resetDictionary(const PartSet& parts, std::string_view title) {
  const bool usageOnly = parts == usagePart();
  std::string informative =
      "먼저 개인 사전 전체를 백업합니다. ‘백업 복원’으로 되돌릴 수 있습니다. 내장 사전과 구독 사전은 "
      "유지합니다.";
  if (!usageOnly)
    informative +=
        "\n동기화를 꺼서 다른 기기의 이전 자료가 다시 합쳐지지 않게 합니다. 다시 켜면 합쳐질 수 있습니다.";
  // The answer may come after this method has returned, so `parts` is captured by value. Button 0
  // is the confirming one, first in the list given to alert(); keep that order.
  auto confirmed = [parts, usageOnly](SettingsModel& asked, int button) {
    if (button != 0)
      return;
    // Merging with other devices would bring the cleared entries back.
    const std::string syncNote(usageOnly ? "" : kSyncOff);
    auto reset = [parts, syncNote](SettingsModel& model) {
      // The learned words go to disk first, so that the backup reset() makes holds them. reset()
      // takes that backup itself, hence no call to backupDictionary.
      if (std::string failure = model.saveLearning(); !failure.empty()) {
        model.status = "초기화 중단: " + failure + syncNote;
        return;
      }
      DictionaryFiles::Outcome backup = model.n_.dictionary.reset(parts);
      if (!backup.file) {
        model.status = "초기화하지 못했습니다: " + backup.error + syncNote;
        return;
      }
      if (model.reloadDictionary())
        model.status = "초기화했습니다. 복원 백업: " + fileName(*backup.file) + syncNote;
    };
    if (usageOnly)
      reset(asked);
    else
      asked.suspendSync(std::move(reset));
  };
  n_.window.alert(resetQuestion(title), informative, {"백업 후 초기화", "취소"},
                  whileAlive<int>(weak(), std::move(confirmed)));
}

void SettingsModel::restoreDictionary() {
  ui::FilePanel panel = jsonPanel();
  panel.directory = n_.dictionary.backups().string();
  panel.message =
      "개인 사전을 백업한 뒤 선택한 시점으로 되돌립니다. 동기화를 꺼서 이전 자료가 다시 합쳐지지 않게 "
      "합니다. 다시 켜면 "
      "합쳐질 수 있습니다.";
  auto chosen = [](SettingsModel& asked, Chosen file) {
    if (!file)
      return;
    // The path is copied into the continuation, which may run only when a sync pass ends, long
    // after the panel's answer is gone.
    asked.suspendSync([file = *file](SettingsModel& model) {
      // Unsaved learning is written first so that the safety backup includes it; the reload
      // afterwards replaces the engine's words with the restored ones.
      if (std::string failure = model.saveLearning(); !failure.empty()) {
        model.status = "복원 중단: " + failure + std::string(kSyncOff);
        return;
      }
      if (DictionaryFiles::Outcome safety = model.n_.dictionary.restore(file); !safety.file) {
        model.status = "복원하지 못했습니다: " + safety.error + std::string(kSyncOff);
        return;
      }
      if (model.reloadDictionary())
        model.status =
            "개인 사전을 복원했습니다. 사용 횟수도 선택한 시점으로 돌아갔습니다." + std::string(kSyncOff);
    });
  };
  n_.window.open(panel, whileAlive<Chosen>(weak(), std::move(chosen)));
}

void SettingsModel::export_() {
  ui::FilePanel panel = jsonPanel();
  panel.name = exportName(platform::now());
  auto chosen = [](SettingsModel& model, Chosen file) {
    if (!file)
      return;
    Engine& engine = model.n_.shell.engine();
    // Built from the engine's memory and the current settings, so words not yet saved are exported
    // too.
    std::string bundle = engine.exportBundle(Settings::exported());
    if (std::optional<platform::FileError> error = platform::replaceFile(*file, bundle)) {
      model.status = "내보내지 못했습니다: " + error->description();
      return;
    }
    model.status =
        "내보냈습니다: 기억한 선택 " + std::to_string(engine.learnedCount()) + "개 · 예외 목록 · 설정";
  };
  n_.window.save(panel, whileAlive<Chosen>(weak(), std::move(chosen)));
}

void SettingsModel::importBundle() {
  auto chosen = [](SettingsModel& model, Chosen file) {
    if (!file)
      return;
    platform::FileContents contents = platform::readFile(*file, kLargestBundle);
    // An unreadable, oversized or non-UTF-8 file is turned away before the backup, so it changes
    // nothing.
    if (contents.status != platform::ReadStatus::ok || !unicode::valid_utf8(contents.bytes)) {
      model.status = "가져오지 못했습니다: 파일을 읽을 수 없습니다.";
      return;
    }
    // The merge changes the learned words and both lists.
    if (!model.backupDictionary())
      return;
    const Neighbours& n = model.n_;
    Engine& engine = n.shell.engine();
    // Must succeed before any setting is stored: on an error the method leaves with the settings
    // and list files as they were.
    ImportResult result = engine.importBundle(contents.bytes);
    if (!result.error.empty()) {
      model.status = "가져오지 못했습니다: " + result.error;
      return;
    }
    int stored = Settings::imported(result.settings);
    // The engine's lists hold the user dictionary's words too, which stay in "dictionary.txt".
    DictionaryInfo dictionary = n.userDictionary.info();
    // Without the subtraction, words of the user dictionary would be copied into the exception
    // files and stay there after being removed from "dictionary.txt". A failure here does not undo
    // the import; it only adds a note to the status.
    bool listsSaved = n.lists.save(without(engine.keepList(), dictionary.keep),
                                   without(engine.convertList(), dictionary.convert), engine);
    // Runs after the imported settings are stored, because it pushes the stored values into the
    // engine and the key handling.
    n.shell.reapplySettings();
    n.shell.saveSoon();
    model.status = "가져왔습니다: 단어 " + std::to_string(result.words) + "개 · 예외 " +
                   std::to_string(result.keep + result.convert) + "개 · 설정 " + std::to_string(stored) +
                   "개" + (listsSaved ? "" : " · 예외 목록은 저장하지 못했습니다");
    n.window.reload();
  };
  n_.window.open(jsonPanel(), whileAlive<Chosen>(weak(), std::move(chosen)));
}

}  // namespace gareum::app
