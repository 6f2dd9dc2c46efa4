// Typed access to every setting of the application, one key each in the user's defaults, and the
// portable settings that travel through bundles and sync.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine_records.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/defaults.h"
#include "settings/app_profile.h"

// Boolean settings whose key is the property's name: property, setter suffix, default.
#define GAREUM_SETTINGS_BOOLEANS(X)                   \
  X(shiftSpace, ShiftSpace, true)                     \
  X(capsLock, CapsLock, true)                         \
  X(rightCommand, RightCommand, true)                 \
  X(autoLock, AutoLock, true)                         \
  X(pauseKey, PauseKey, true)                         \
  X(semicolon, Semicolon, true)                       \
  X(autoSpacing, AutoSpacing, true)                   \
  X(autocorrect, Autocorrect, true)                   \
  X(autocorrectLoanwords, AutocorrectLoanwords, true) \
  X(autocorrectOptional, AutocorrectOptional, false)  \
  X(autocorrectEnglish, AutocorrectEnglish, true)     \
  X(usageFix, UsageFix, true)                         \
  X(textReplacement, TextReplacement, true)           \
  X(correctionPreview, CorrectionPreview, false)      \
  X(lookback, Lookback, true)                         \
  X(dictionaryDaily, DictionaryDaily, false)          \
  X(keepAwakeInput, KeepAwakeInput, false)            \
  X(keepAwakeStopOnKey, KeepAwakeStopOnKey, true)     \
  X(learningPaused, LearningPaused, false)            \
  X(deleteSyllable, DeleteSyllable, false)            \
  X(msClusters, MsClusters, false)                    \
  X(caretContext, CaretContext, false)                \
  X(tabCompletion, TabCompletion, false)              \
  X(pairedBrackets, PairedBrackets, false)            \
  X(perAppMode, PerAppMode, true)                     \
  X(builtInProfiles, BuiltInProfiles, true)           \
  X(modeNotice, ModeNotice, true)                     \
  X(wonSign, WonSign, false)                          \
  X(lockSource, LockSource, true)                     \
  X(hanjaExtended, HanjaExtended, false)              \
  X(updateCheck, UpdateCheck, false)                  \
  X(adaptive, Adaptive, true)                         \
  X(syncEnabled, SyncEnabled, false)                  \
  X(aiEnabled, AiEnabled, false)                      \
  X(aiProbeLocal, AiProbeLocal, true)                 \
  X(setupDone, SetupDone, false)

// Text settings returned as stored: property, setter suffix, default.
#define GAREUM_SETTINGS_TEXTS(X)              \
  X(sensitivity, Sensitivity, "balanced")     \
  X(dictionaryURL, DictionaryURL, "")         \
  X(escVi, EscVi, "off")                      \
  X(candidateSize, CandidateSize, "medium")   \
  X(candidateTheme, CandidateTheme, "system") \
  X(latestVersion, LatestVersion, "")         \
  X(syncFolder, SyncFolder, "")               \
  X(syncStatus, SyncStatus, "")               \
  X(aiProvider, AiProvider, "auto")           \
  X(aiModel, AiModel, "")                     \
  X(aiBaseURL, AiBaseURL, "")                 \
  X(aiAction, AiAction, "polish")

// Lists of bundle or provider identifiers: property, setter suffix, default.
#define GAREUM_SETTINGS_TEXT_LISTS(X)                                     \
  X(excludedApps, ExcludedApps, TextList())                               \
  X(pairedBracketApps, PairedBracketApps, TextList{"com.apple.TextEdit"}) \
  X(tabCompletionApps, TabCompletionApps, TextList{"com.apple.TextEdit"}) \
  X(viApps, ViApps, AppProfile::terminals())                              \
  X(aiConsentedProviders, AiConsentedProviders, TextList())

// Maps from bundle identifier to text, empty by default: property, setter suffix.
#define GAREUM_SETTINGS_TEXT_MAPS(X) \
  X(appModes, AppModes)              \
  X(tabCompletionHalted, TabCompletionHalted)

namespace gareum::app {

// Every read goes to the store afresh and every write goes through at once. A key that is absent or
// holds a value of the wrong kind reads as the property's default, which is never written back (the
// device id excepted). Safe from any thread as far as the store is; compound steps are not atomic.
class Settings {
 public:
  Settings() = delete;

  using TextList = std::vector<std::string>;
  using TextMap = std::map<std::string, std::string, std::less<>>;
  using Bindings = std::map<Command, std::optional<KeyBinding>>;

  // The store: the application's own defaults domain, made on first use.
  static std::shared_ptr<platform::Defaults> defaults();
  // Puts `store` in its place (nullptr: the application's own domain again, made on next use) and
  // returns the one it replaces.
  static std::shared_ptr<platform::Defaults> replaceDefaults(std::shared_ptr<platform::Defaults> store);

#define GAREUM_SETTINGS_DECLARE_BOOLEAN(name, Name, fallback) \
  static bool name();                                         \
  static void set##Name(bool value);
  GAREUM_SETTINGS_BOOLEANS(GAREUM_SETTINGS_DECLARE_BOOLEAN)
#undef GAREUM_SETTINGS_DECLARE_BOOLEAN

#define GAREUM_SETTINGS_DECLARE_TEXT(name, Name, fallback) \
  static std::string name();                               \
  static void set##Name(std::string_view value);
  GAREUM_SETTINGS_TEXTS(GAREUM_SETTINGS_DECLARE_TEXT)
#undef GAREUM_SETTINGS_DECLARE_TEXT

#define GAREUM_SETTINGS_DECLARE_COLLECTION(Type, name, Name) \
  static Type name();                                        \
  static void set##Name(const Type& value);                  \
  static void modify##Name(const std::function<void(Type&)>& change);
#define GAREUM_SETTINGS_DECLARE_TEXT_LIST(name, Name, fallback) \
  GAREUM_SETTINGS_DECLARE_COLLECTION(TextList, name, Name)
#define GAREUM_SETTINGS_DECLARE_TEXT_MAP(name, Name) GAREUM_SETTINGS_DECLARE_COLLECTION(TextMap, name, Name)
  GAREUM_SETTINGS_TEXT_LISTS(GAREUM_SETTINGS_DECLARE_TEXT_LIST)
  GAREUM_SETTINGS_TEXT_MAPS(GAREUM_SETTINGS_DECLARE_TEXT_MAP)
  // Further keys that switch when tapped alone, stored as ascending integers.
  GAREUM_SETTINGS_DECLARE_COLLECTION(std::set<std::uint16_t>, extraTaps, ExtraTaps)
  // The user's overrides of the command shortcuts; an entry without a binding disables its command.
  GAREUM_SETTINGS_DECLARE_COLLECTION(Bindings, bindings, Bindings)
  // The user's application profiles, stored as JSON data.
  GAREUM_SETTINGS_DECLARE_COLLECTION(AppProfiles, profiles, Profiles)
#undef GAREUM_SETTINGS_DECLARE_TEXT_MAP
#undef GAREUM_SETTINGS_DECLARE_TEXT_LIST
#undef GAREUM_SETTINGS_DECLARE_COLLECTION

  // Stored as "auto", "korean" or "english"; any other text reads as auto.
  static InputMode mode();
  static void setMode(InputMode value);
  // Stored as "toggle", or "single" for every other kind; reads back as toggle or single-shot.
  static SwitchKind switchKind();
  static void setSwitchKind(SwitchKind value);
  // Stored as "dubeolsik", "390" or "final".
  static KeyboardKind keyboard();
  static void setKeyboard(KeyboardKind value);
  static KeyMap::OptionKey optionKey();
  static void setOptionKey(KeyMap::OptionKey value);

  // Always false; assigning stores false.
  static bool learning();
  static void setLearning(bool value);
  // "always", "uncertain" or "never", else from the older key "candidateAlways".
  static std::string candidateWindow();
  static void setCandidateWindow(std::string_view value);
  // The view of candidateWindow as "always" or not; writes candidateWindow only.
  static bool candidateAlways();
  static void setCandidateAlways(bool value);
  // "all", "search" or "off", else from the older key "searchInline".
  static std::string inlineComposition();
  static void setInlineComposition(std::string_view value);
  // Seconds, clamped to 30...600 on read and on write.
  static int keepAwakeInterval();
  static void setKeepAwakeInterval(int value);
  // Seconds since 1970 of the last sync; 0 when none.
  static double syncLast();
  static void setSyncLast(double value);
  // None removes the key.
  static std::optional<platform::Date> lastDictionaryFetch();
  static void setLastDictionaryFetch(std::optional<platform::Date> value);
  static std::optional<platform::Date> lastUpdateCheck();
  static void setLastUpdateCheck(std::optional<platform::Date> value);
  // This device's sync identity: a stored id of 16 lowercase hexadecimal digits, else a new one,
  // stored before it is returned.
  static std::string syncDeviceID();
  // The stored name, else the computer's name, else "Mac"; the fallback is never stored.
  static std::string syncLabel();
  static void setSyncLabel(std::string_view value);

  // The binding in force for a command: the user's entry when there is one, else the default.
  static std::optional<KeyBinding> binding(Command command);
  // The user's profile for an application, else the built-in one while built-in profiles are on.
  static std::optional<AppProfile> profile(std::string_view bundle);
  // Allows or disallows Tab completion in one application and clears its stopped state.
  static void setTabCompletion(bool enabled, std::string_view bundle);
  // Turns a retired switch style ("hybrid", "cycle") into the automatic style.
  static void migrateInputStyle();
  // Puts `applied`, the preset the engine took, in place of a stored sensitivity name it did not
  // know. Stores nothing when no name is stored: a device that never chose one must not send the
  // default to its other devices as a fresh choice.
  static void keepAppliedSensitivity(std::string_view applied);

  // One value to take over from another device: fingerprints of the value here (none when there is
  // none) and of the incoming one.
  struct Change {
    std::string key;
    std::optional<std::string> from;
    std::string to;
    bool operator==(const Change&) const = default;
  };

  // The 46 keys that follow the user from device to device, in their fixed order.
  static const std::vector<std::string>& portable();
  // The stored portable values, and the profiles parsed, as one compact JSON object with sorted
  // members; "{}" when a stored value has no JSON form.
  static std::string exported();
  // Stores the portable values of a JSON object text, and its profiles when they read; returns how
  // many keys it stored (0 for a text that is no JSON object).
  static int imported(std::string_view text);
  // The compact JSON text of a value with object members sorted; none for none.
  static std::optional<std::string> fingerprint(const std::optional<nlohmann::json>& value);
  // The stored value of a tracked key as JSON, "profiles" parsed from its data; none when absent.
  static std::optional<nlohmann::json> storedValue(std::string_view key);
  // The incoming values that differ from the stored ones, leaving out every key whose stored value
  // changed since `snapshot` (the export sent into the sync run), in the order of the tracked keys.
  static std::vector<Change> syncedChanges(std::string_view incoming, std::string_view snapshot);
  // Stores the incoming value of each change, then runs the switch-style migration. A value of the
  // wrong kind for its key, or for a key that is no tracked key, is not stored; returns how many.
  static int applySynced(std::string_view incoming, const std::vector<Change>& changes);

 private:
  // The Boolean reader: a Boolean, or a number equal to 0 or 1.
  static bool bool_(std::string_view key, bool fallback);
};

}  // namespace gareum::app
