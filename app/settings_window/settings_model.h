// The observable model of the settings window and the first-run setup: one published property per
// shown setting or state, each assignment written through to the store and pushed to its users, and
// the window's actions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/engine_records.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/keychain.h"
#include "settings/app_profile.h"
#include "settings/input_style.h"
#include "settings/settings_types.h"
#include "settings_window/settings_neighbours.h"

namespace gareum::app {

class SettingsModel;

// A two-way binding a control reads and writes.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

// The signal that fires before any published property takes a new value. Observers stay subscribed
// while the token they were given lives.
class ChangeSignal {
 public:
  using Token = std::shared_ptr<void>;
  Token subscribe(std::function<void()> observer);
  void fire();

 private:
  struct Observers;
  std::shared_ptr<Observers> observers_;
};

// A published property: its value, and the hook its owner runs after each assignment.
template <class T>
class Published {
 public:
  explicit Published(SettingsModel& owner) requires std::is_default_constructible_v<T> : owner_(owner),
                                                                                         value_() {}
  Published(SettingsModel& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }
  // The change pipeline: the will-change signal, the new value stored, then the hook. Assigning the
  // value already held runs it all again.
  Published& operator=(T value);
  // Changes a copy in place, then assigns it once.
  template <class Change>
  void modify(Change&& change) {
    T copy = value_;
    change(copy);
    *this = std::move(copy);
  }
  Binding<T> binding() {
    return {[this] { return value_; }, [this](T value) { *this = std::move(value); }};
  }

 private:
  friend class SettingsModel;
  SettingsModel& owner_;
  std::function<void()> hook_;
  T value_;
};

// A word registered by hand: an entry of "convert.txt" (korean) or of "keep.txt".
struct ManualWord {
  std::string word;
  bool korean = false;
  // "convert:" or "keep:" followed by the word.
  std::string id() const;
  bool operator==(const ManualWord&) const = default;
};

// Made on the main thread for one showing of the window and used there only; every change is written
// when it is made, so dropping the model saves nothing.
class SettingsModel {
 public:
  struct Neighbours {
    ShellServices& shell;
    InputSide& input;
    ExceptionLists& lists;
    UserDictionaryService& userDictionary;
    SyncService& sync;
    DictionaryFiles& dictionary;
    ApiKeyStore& keychain;
    AIProviderClient& ai;
    SettingsWindowServices& window;
  };
  using PartSet = std::set<std::string, std::less<>>;

  // Reads every initial value, in declaration order; runs no hook and writes nothing.
  explicit SettingsModel(Neighbours neighbours);
  ~SettingsModel();
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  ChangeSignal objectWillChange;
  const Neighbours& neighbours() const { return n_; }

  // Switch keys and input.
  Published<bool> shiftSpace{*this};
  Published<bool> capsLock{*this};
  Published<bool> rightCommand{*this};
  Published<std::set<std::uint16_t>> extraTaps{*this};
  Published<bool> pauseKey{*this};
  Published<InputMode> mode{*this};
  Published<KeyboardKind> keyboard{*this};
  Published<std::string> sensitivity{*this};
  Published<bool> semicolon{*this};
  Published<std::string> candidateWindow{*this};
  // Corrections and dictionary.
  Published<bool> autoSpacing{*this};
  Published<bool> pairedBrackets{*this};
  Published<bool> autocorrect{*this};
  Published<bool> autocorrectLoanwords{*this};
  Published<bool> autocorrectOptional{*this};
  Published<bool> autocorrectEnglish{*this};
  Published<bool> usageFix{*this};
  Published<bool> textReplacement{*this};
  Published<bool> correctionPreview{*this};
  Published<bool> lookback{*this};
  Published<std::string> dictionaryURL{*this};
  Published<bool> dictionaryDaily{*this};
  Published<std::string> dictionaryStatus{*this};
  // Style, keep-awake, adaptation and sync.
  Published<InputStyle> style{*this, InputStyle::automatic};
  Published<int> keepAwakeInterval{*this};
  Published<bool> keepAwakeInput{*this};
  Published<bool> keepAwakeStopOnKey{*this};
  Published<bool> adaptive{*this};
  Published<std::uint32_t> adaptiveApps{*this};
  Published<bool> syncEnabled{*this};
  Published<std::string> syncFolder{*this};
  Published<std::string> syncLabel{*this};
  Published<std::string> syncStatus{*this};
  Published<std::vector<SyncCandidate>> syncCandidates{*this};
  // AI and completion.
  Published<bool> aiEnabled{*this};
  Published<bool> tabCompletion{*this};
  Published<Settings::TextList> tabCompletionApps{*this};
  Published<Settings::TextMap> tabCompletionHalted{*this};
  Published<std::string> aiProvider{*this};
  Published<std::string> aiModel{*this};
  Published<std::string> aiBaseURL{*this};
  Published<bool> aiProbeLocal{*this};
  Published<platform::Secret> aiAPIKey{*this};
  Published<std::vector<AIProviderClient::Provider>> aiProviders{*this};
  Published<std::string> aiStatus{*this};
  // Input details, applications and display.
  Published<bool> deleteSyllable{*this};
  Published<bool> msClusters{*this};
  Published<bool> caretContext{*this};
  Published<std::string> inlineComposition{*this};
  Published<KeyMap::OptionKey> optionKey{*this, KeyMap::OptionKey::special};
  Published<bool> wonSign{*this};
  Published<Settings::TextList> excluded{*this};
  Published<bool> perAppMode{*this};
  Published<bool> builtInProfiles{*this};
  Published<AppProfiles> profiles{*this};
  Published<std::string> escVi{*this};
  Published<Settings::TextList> viApps{*this};
  Published<bool> lockSource{*this};
  Published<bool> autoLock{*this};
  Published<bool> modeNotice{*this};
  Published<std::string> candidateSize{*this};
  Published<std::string> candidateTheme{*this};
  Published<bool> hanjaExtended{*this};
  Published<bool> updateCheck{*this};
  Published<Settings::Bindings> bindings{*this};
  // Lists, learned words, system state and status.
  Published<std::string> keepText{*this};
  Published<std::string> convertText{*this};
  Published<std::vector<LearnedItem>> learned{*this};
  Published<InputSide::SystemCheck> system{*this};
  Published<InputSide::CapsAccess> capsAccess{*this};
  Published<bool> capsMonitored{*this};
  Published<std::string> status{*this};

  // This Mac's sync identity, generated and stored on its first read.
  std::string syncDeviceID() const;
  // The recommendations not in force, in declaration order.
  std::vector<Recommendation> pendingRecommendations() const;
  // The keep list's entries, then the convert list's, as the lists hold them now.
  std::vector<ManualWord> manualWords() const;

  // Re-reads the system state, the Caps Lock watch, the learned words and Tab completion.
  void refresh();

  // Actions of the switch-key, correction, applications and sync sections.
  void fetchDictionary();
  void clearAdaptive();
  void syncNow();
  void chooseSyncFolder();
  // Actions of the personal-expressions and AI sections.
  void setTabCompletion(bool enabled, std::string_view bundle);
  void saveAPIKey();
  void reloadAIProviders();

  // Actions of the recommendation, switch-key and dictionary sections.
  void applyRecommendation(Recommendation recommendation);
  void requestCapsAccess();
  // The shortcut of a command: the entry in `bindings` when there is one (none: disabled), else the
  // default.
  std::optional<KeyBinding> binding(Command command) const;
  // Whether a key's lone tap switches; writing it rewrites `extraTaps`.
  Binding<bool> tap(TapKey key);
  void forget(const LearnedItem& item);
  bool backupDictionary();
  void saveLists();
  bool putWord(std::string_view word, bool korean, const std::optional<ManualWord>& replacing = std::nullopt);
  void removeWord(const ManualWord& word);
  bool reloadDictionary();
  void resetDictionary(const PartSet& parts, std::string_view title);
  void restoreDictionary();
  void export_();
  void importBundle();

  // The part sets of the dictionary section's three resets.
  static const PartSet& learningPart();
  static const PartSet& manualPart();
  static const PartSet& usagePart();

  // The reset alert's question: the title with 을 after a final consonant, else 를.
  static std::string resetQuestion(std::string_view title);
  // The export's suggested file name for a time in seconds since 1970 (UTC).
  static std::string exportName(double now);

 private:
  template <class T>
  friend class Published;

  void readInitialValues();
  void connectHooks();
  void startSync();
  // Runs the engine's save on the save queue and waits; "" or the failure text.
  std::string saveLearning();
  // Before the dictionary goes back in time: turns sync off, then runs `then` once no sync pass
  // touches the dictionary any more (at once when none runs), unless the model is gone by then.
  void suspendSync(std::function<void(SettingsModel&)> then);
  std::string joinedKeep() const;
  std::string joinedConvert() const;
  // After a backup: the lists with the word saved, or false with the status set.
  bool saveWordLists(std::vector<std::string> keep,
                     std::vector<std::string> convert,
                     std::string_view success,
                     std::string_view failure);
  // The weak handle completions hold.
  std::weak_ptr<SettingsModel*> weak() const { return self_; }

  Neighbours n_;
  std::shared_ptr<SettingsModel*> self_;
};

template <class T>
Published<T>& Published<T>::operator=(T value) {
  owner_.objectWillChange.fire();
  value_ = std::move(value);
  if (hook_)
    hook_();
  return *this;
}

}  // namespace gareum::app
